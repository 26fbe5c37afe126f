/*
 * Draws a page whose one row is BACK and turns ENTER on it into the number of the page to show
 * next. Any other key, or a locked keyboard, answers with the page's own number, which keeps it
 * open.
 */
#include "cplainpage.h"

#include "servicemode/cdoublelabel.h"

CPlainPage::CPlainPage(QWidget *parent, int id, CStandardView *view, const QString &title,
                       int backPage)
    : CStandardPage(parent, id, view)
    , title(title)
    , backPage(backPage)
{
}

void CPlainPage::enterAction()
{
    CStandardPage::enterAction();
    if (backPage < 0) {
        headerLabels[0]->setText(title);
    } else {
        // Pages opened from another page keep its title and show their own in the middle.
        headerLabels[1]->setText(title);
        headerLabels[1]->setStyle(CLabel::STYLE_NORMAL);
    }
    leftRowCount = 0;
    rightRowCount = 1;
    rightLabels[0]->setPlainText(QStringLiteral("BACK"));
    setSoftkeyLegend(LEGEND_USUAL);
    showRows();
}

int CPlainPage::keyPressEvent(int key)
{
    if (!keyEventsEnabled)
        return pageId;
    if (isEnterKey(key)) {
        // enterAction sets one right row, so this is row 0, where leaveEditMode puts the cursor.
        if (cursorRow == rightRowCount - 1)
            return backPage;
    } else if (key == Qt::Key_Up || key == Qt::Key_Down) {
        moveSelection(key);
    }
    return pageId;
}
