/*
 * Copies the first selected range to the clipboard on the copy key and leaves the other keys to
 * QTableWidget.
 */
#include "table.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>

Table::Table(QWidget *parent)
    : QTableWidget(parent)
{
}

QString Table::selectionText() const
{
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    if (ranges.isEmpty())
        return QString();
    const QTableWidgetSelectionRange &range = ranges.first();
    QString text;
    for (int row = range.topRow(); row <= range.bottomRow(); ++row) {
        for (int column = range.leftColumn(); column <= range.rightColumn(); ++column) {
            // The tab does not depend on the cell having an item, so columns stay aligned: a, no
            // item, c gives a, tab, tab, c.
            if (column > range.leftColumn())
                text += QLatin1Char('\t');
            if (const QTableWidgetItem *cell = item(row, column))
                text += cell->text();
        }
        text += QLatin1Char('\n');
    }
    return text;
}

void Table::keyPressEvent(QKeyEvent *event)
{
    if (!event->matches(QKeySequence::Copy)) {
        QTableWidget::keyPressEvent(event);
        return;
    }
    // Without a selection the clipboard keeps its content.
    if (selectedRanges().isEmpty())
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(selectionText());
}
