#pragma once

#include <QByteArray>
#include <QDomDocument>

// The signed form of the XML documents the device stores or exchanges: a leading comment
// "<!--" + the MD5 of the body as 32 lowercase hex digits + "-->\n", then the body (the
// document as text, indentation 1).
namespace Md5Xml {

constexpr int HEADER_SIZE = 40;
constexpr int DIGEST_OFFSET = 4;
constexpr int DIGEST_LENGTH = 32;

QByteArray sign(const QDomDocument &document);

// The document of a signed file, or a null document when the digest or the XML is wrong.
QDomDocument verify(const QByteArray &data);

} // namespace Md5Xml
