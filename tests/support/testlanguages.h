#pragma once

#include <QStringList>

// The languages of the device as its resources hold them, for tests that run over every
// language: a language file added to the resources is tested without a change to the tests.
namespace TestLanguages {
// The codes of the compiled-in language files, in the order of the language menu (the stored
// language index); a file that the menu does not offer comes after those it does. No file
// at all is fatal.
QStringList codes();
} // namespace TestLanguages
