/*
 * Builds a hint block from a source list, parses it back from its bytes and shows the records in a
 * table. addHints steps from record to record by the end offsets in the headers, while a Reader
 * limited to one record takes out the texts and values. Reading back the serialized form, not the
 * HintCreator objects, lets the table expose a mismatch between header and contents.
 */
#include "hinttable.h"

#include "app/logging.h"
#include "missions/hintdataheader.h"

#include <QTableWidget>
#include <QtEndian>
#include <cstring>

namespace {

constexpr int NAME_COLUMN = 0;
constexpr int LABEL_COLUMN = 1;
constexpr int UNIT_COLUMN = 2;
constexpr int ATTRIBUTES_COLUMN = 3;
constexpr int VALUES_COLUMN = 4;

constexpr unsigned int COUNT_SIZE = 4;

// Reads the block the way a peer would: every read stays inside [begin, end), so a record
// that does not end where its header says is caught instead of read past.
class Reader
{
public:
    Reader(const char *position, const char *end)
        : position(position)
        , end(end)
    {
    }

    QString text()
    {
        if (!ok())
            return QString();
        // The search is limited to the bytes left in the record, so a text without a terminating
        // zero is found out here.
        const void *zero = std::memchr(position, 0, std::size_t(end - position));
        if (!zero) {
            // A null position marks the failure and stays: later reads return an empty text or 0,
            // so callers may read several fields and check ok() once.
            position = nullptr;
            return QString();
        }
        const char *start = position;
        position = static_cast<const char *>(zero) + 1;
        // The position already stands behind the zero, hence the 1 taken off: "ml" moves it by 3
        // and yields 2 bytes.
        return QString::fromUtf8(start, position - start - 1);
    }

    template<typename T> T number()
    {
        if (!ok() || end - position < qint64(sizeof(T))) {
            position = nullptr;
            return T();
        }
        const T value = qFromLittleEndian<T>(position);
        position += sizeof(T);
        return value;
    }

    bool ok() const { return position != nullptr; }
    const char *at() const { return position; }

private:
    const char *position;
    const char *end;
};

void setText(QTableWidget &table, int row, int column, const QString &text)
{
    table.setItem(row, column, new QTableWidgetItem(text));
}

} // namespace

// The rows must exist beforehand, as this sets items but adds no rows.
int addHints(int row, QTableWidget &table, const std::vector<HintDataSource> &sources)
{
    QByteArray buffer(int(HINT_TABLE_BLOCK_SIZE), '\0');
    const unsigned int length
        = HintCreator::fillBlock(sources, buffer.data(), HINT_TABLE_BLOCK_SIZE);
    VLOG_INFO("total hint data length: %d bytes", int(length));

    const char *const block = buffer.constData();
    if (length < COUNT_SIZE)
        return row;
    const quint32 count = qFromLittleEndian<quint32>(block);
    const char *const blockEnd = block + length;
    const char *record = block + COUNT_SIZE;
    for (quint32 i = 0; i < count; ++i) {
        if (blockEnd - record < qint64(ExtProt::HINT_DATA_HEADER_SIZE))
            break;
        const ExtProt::HintDataHeader header = ExtProt::readHintDataHeader(record);
        const char *const recordEnd = block + header.endOffset;
        // The end must lie within the block and after the record's start; otherwise the walk would
        // leave the block or never advance.
        if (header.endOffset > length || recordEnd <= record) {
            logging::checkFailed(Q_FUNC_INFO, __LINE__, "strings != hintHeader");
            break;
        }

        Reader reader(record + ExtProt::HINT_DATA_HEADER_SIZE, recordEnd);
        const QString label = reader.text();
        const QString unit = reader.text();
        const QString name = reader.text();
        QString values;
        const quint32 valueCount = reader.number<quint32>();
        // Checking ok() here ends the loop at the first failed read, however large the stored
        // count is.
        for (quint32 v = 0; v < valueCount && reader.ok(); ++v) {
            const qint32 value = reader.number<qint32>();
            const QString valueLabel = reader.text();
            if (reader.ok())
                values += QStringLiteral("%1 = %2; ").arg(value).arg(valueLabel);
        }
        // A mismatch is only logged; the row still shows what could be read.
        if (!reader.ok() || reader.at() != recordEnd)
            logging::checkFailed(Q_FUNC_INFO, __LINE__, "strings != hintHeader");

        setText(table, row, LABEL_COLUMN, label);
        setText(table, row, UNIT_COLUMN, unit);
        setText(table, row, NAME_COLUMN, name);
        setText(table, row, ATTRIBUTES_COLUMN, QString::asprintf("0x%x", header.attributes));
        setText(table, row, VALUES_COLUMN, values);
        ++row;
        // Continues from the header's offset, not from where the reader stopped, so a misread text
        // does not shift the records that follow.
        record = recordEnd;
    }
    return row;
}
