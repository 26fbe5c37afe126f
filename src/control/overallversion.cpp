/*
 * Finds the product version for a program and XC revision by scanning a text table line by line.
 * The table in the data directory takes precedence over the one in the resources, and the first
 * matching row wins. Every failure yields the default result, with found still false.
 */
#include "overallversion.h"

#include "app/buildrevision.h"
#include "app/globals.h"
#include "app/logging.h"
#include "datapool/datenpool.h"
#include "platform/fileaccess.h"
#include "platform/iomanager.h"

#include <QFile>
#include <QStringList>

namespace {

// Bytes taken per read; a longer line is read in pieces.
constexpr qint64 MAX_LINE_BYTES = 100;

} // namespace

OverallVersion OverallVersion::getOverallVersion(const QString &xcRevision)
{
    return getOverallVersion(xcRevision, global::datenpool && global::datenpool->saveXmlToo);
}

OverallVersion OverallVersion::getOverallVersion(const QString &xcRevision, bool simulationFlag)
{
    OverallVersion result;

    QFile file;
    if (VASSERT(global::ioManager)) {
        // Only a regular file is read: a FIFO or device in its place is like a missing table.
        const QString dataPath = global::ioManager->getDataPath();
        if (!dataPath.isEmpty())
            FileAccess::openRegularFileForReading(file, dataPath + QStringLiteral("/version.txt"));
    }
    if (!file.isOpen()) {
        file.setFileName(QStringLiteral(":version.txt"));
        if (!file.open(QIODevice::ReadOnly)) {
            VLOG_ERROR("could not open version file");
            return result;
        }
    }

    const QString programRevision = QString::fromLatin1(BUILD_REVISION);
    while (!file.atEnd()) {
        // simplified() trims the line and reduces each run of white space to one blank, so the
        // split below yields no empty fields.
        const QString line = QString::fromUtf8(file.readLine(MAX_LINE_BYTES)).simplified();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;

        const QStringList fields = line.split(QLatin1Char(' '));
        // A malformed line ends the whole lookup, even if a matching row follows it.
        if (fields.size() < 3) {
            VLOG_ERROR("wrong number of entries in line '%s'", qUtf8Printable(line));
            return result;
        }
        if (fields.at(1) == programRevision && (fields.at(2) == xcRevision || simulationFlag)) {
            result.name = fields.at(0);
            result.found = true;
            // The fourth field is optional: "2.1 500 37 approved" gives an approved version 2.1,
            // while "2.1 500 37" gives one that is found but not approved.
            result.approved = fields.size() > 3 && fields.at(3) == QLatin1String("approved");
            return result;
        }
    }
    return result;
}
