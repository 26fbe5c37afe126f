#pragma once

#include "servicemode/cstandardpage.h"

#include <QString>

// A page that shows only its title and a BACK row: it holds a page's place in the service
// menu until the page itself is built.
class CPlainPage : public CStandardPage
{
public:
    // backPage: the page that BACK returns to, -1 for the pages of the scroll menu (BACK
    // leaves edit mode).
    CPlainPage(QWidget *parent, int id, CStandardView *view, const QString &title, int backPage);

    const QString &getTitle() const { return title; }

    void enterAction() override;
    int keyPressEvent(int key) override;
    using CAtomPage::keyPressEvent;

private:
    QString title;
    int backPage;
};
