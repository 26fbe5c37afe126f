#pragma once

#include <QString>
#include <QTableWidget>

class QKeyEvent;

// The developer menu's table window. The standard copy key puts the first selected range on
// the clipboard as tab-separated text, so that a list can be pasted into a spreadsheet.
class Table : public QTableWidget
{
    Q_OBJECT

public:
    explicit Table(QWidget *parent = nullptr);

    // The first selected range: cells separated by a tab, each row ended by a line feed;
    // empty without a selection.
    QString selectionText() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
