/*
 * Gives the service pages their default behaviour: a page starts hidden at full screen size, is
 * shown and hidden by the enter and leave actions, and answers a key with its own index, so it
 * stays current unless a subclass overrides this.
 */
#include "catompage.h"

#include "servicemode/cstandardview.h"

namespace {

// Battery info, display test and CO2 sensor pages refresh by default.
bool refreshesByDefault(int id)
{
    return id == 7 || id == 12 || id == 15;
}

} // namespace

CAtomPage::CAtomPage(QWidget *parent, int id)
    : QWidget(parent)
    , pageId(id)
{
    hide();
    resize(CStandardView::SCREEN_WIDTH, CStandardView::SCREEN_HEIGHT);
}

bool CAtomPage::isBackSelected()
{
    return false;
}

int CAtomPage::getUpdateInterval()
{
    return refreshesByDefault(pageId) ? SLOW_REFRESH_MS : NO_REFRESH;
}

void CAtomPage::timerAction() { }

int CAtomPage::keyPressEvent(int)
{
    return pageId;
}

void CAtomPage::enterAction()
{
    show();
}

void CAtomPage::leaveAction()
{
    hide();
}

void CAtomPage::setItemHighlight(int, int) { }

void CAtomPage::showPageNumber(bool) { }

// The result tells whether the page takes edit mode; a display-only page overrides this to return
// false and leaves editMode unset.
bool CAtomPage::enterEditMode()
{
    editMode = true;
    return true;
}

void CAtomPage::leaveEditMode()
{
    editMode = false;
}
