/*
 * Puts an MD5 digest in front of an XML document and checks it before parsing. Both directions
 * hash the same bytes, those from HEADER_SIZE on, so any change to the text, even in its
 * indentation, makes verify return a null document.
 */
#include "md5xml.h"

#include "app/logging.h"

#include <QCryptographicHash>

namespace Md5Xml {

namespace {

QByteArray digestOf(const QByteArray &body)
{
    // toHex gives lowercase digits.
    return QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex();
}

} // namespace

QByteArray sign(const QDomDocument &document)
{
    const QByteArray body = document.toByteArray(1);
    QByteArray signedData;
    signedData.reserve(HEADER_SIZE + body.size());
    // The header adds up to HEADER_SIZE: 4 characters here, 32 digits and 4 more with the line
    // break.
    signedData += "<!--";
    signedData += digestOf(body);
    signedData += "-->\n";
    signedData += body;
    return signedData;
}

QDomDocument verify(const QByteArray &data)
{
    // Exactly 40 bytes would be a header without a body, so that is refused too.
    if (data.size() <= HEADER_SIZE)
        return QDomDocument();

    const QByteArray stored = data.mid(DIGEST_OFFSET, DIGEST_LENGTH);
    const QByteArray body = data.mid(HEADER_SIZE);
    if (digestOf(body) != stored) {
        VLOG_ERROR("wrong checksum should be %s", stored.constData());
        return QDomDocument();
    }

    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(body, &message, &line, &column)) {
        VLOG_ERROR("failed to parse xml at %d,%d '%s'", line, column, qUtf8Printable(message));
        return QDomDocument();
    }
    return document;
}

} // namespace Md5Xml
