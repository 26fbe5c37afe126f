/*
 * Checks what the copy key sequence puts on the clipboard for a table, and that a plain arrow key
 * still moves the cursor. Both copy tests put a known text on the clipboard before the key press,
 * so a copy that did nothing can be told from one that wrote something. The expected text has a
 * tab between cells and a newline after each row, the last one included.
 */
#include "shell/table.h"
#include "support/testmain.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

namespace {

// A 3 x 3 table of the cells "r<row>c<column>", with the cell at row 1, column 1 left empty.
void fill(Table &table)
{
    // The size comes first, since QTableWidget takes no item outside its rows and columns.
    table.setRowCount(3);
    table.setColumnCount(3);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // No item is created here, so item(1, 1) is null rather than an item with empty text.
            if (row == 1 && column == 1)
                continue;
            table.setItem(row, column,
                          new QTableWidgetItem(QStringLiteral("r%1c%2").arg(row).arg(column)));
        }
    }
}

} // namespace

class TestTable : public QObject
{
    Q_OBJECT

private slots:
    void copy_data();
    void copy();
    void copyWithoutSelectionCopiesNothing();
    void otherKeysMoveTheCursor();
};

void TestTable::copy_data()
{
    QTest::addColumn<QTableWidgetSelectionRange>("range");
    QTest::addColumn<QString>("text");

    // The range is top, left, bottom, right, all inclusive. Its second row ends in a tab because
    // the cell after it is empty.
    QTest::newRow("2 x 2") << QTableWidgetSelectionRange(0, 0, 1, 1) << "r0c0\tr0c1\nr1c0\t\n";
    QTest::newRow("one cell") << QTableWidgetSelectionRange(2, 2, 2, 2) << "r2c2\n";
    // The row still gives its newline, so an empty cell replaces the clipboard text.
    QTest::newRow("empty cell") << QTableWidgetSelectionRange(1, 1, 1, 1) << "\n";
    QTest::newRow("one column") << QTableWidgetSelectionRange(0, 2, 2, 2) << "r0c2\nr1c2\nr2c2\n";
    QTest::newRow("whole table") << QTableWidgetSelectionRange(0, 0, 2, 2)
                                 << "r0c0\tr0c1\tr0c2\nr1c0\t\tr1c2\nr2c0\tr2c1\tr2c2\n";
}

void TestTable::copy()
{
    QFETCH(QTableWidgetSelectionRange, range);
    QFETCH(QString, text);

    Table table;
    fill(table);
    table.setRangeSelected(range, true);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keySequence(&table, QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
}

void TestTable::copyWithoutSelectionCopiesNothing()
{
    Table table;
    fill(table);
    table.clearSelection();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keySequence(&table, QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    QCOMPARE(table.selectionText(), QString());
}

void TestTable::otherKeysMoveTheCursor()
{
    Table table;
    fill(table);
    table.show();
    table.setCurrentCell(0, 0);
    QTest::keyClick(&table, Qt::Key_Down);
    QCOMPARE(table.currentRow(), 1);
}

CORVANA_TEST_MAIN(TestTable)

#include "tst_table.moc"
