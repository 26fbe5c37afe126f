#pragma once

#include <QTemporaryDir>

// Points fontconfig at an empty folder, so that a test sees only the fonts the program adds
// itself (the compiled-in one) and its text metrics do not depend on the host's fonts.
// Construct before the application object.
class IsolatedFonts
{
public:
    IsolatedFonts();
    bool isValid() const { return valid; }

    // Adds the compiled-in font as the skin window does; its id, or -1.
    static int addCompiledInFont();

private:
    QTemporaryDir dir;
    bool valid = false;
};
