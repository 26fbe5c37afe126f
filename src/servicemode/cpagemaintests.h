#pragma once

#include "servicemode/cstandardpage.h"

#include <iterator>

// "Module Tests": the service menu's entry to the test pages of single modules. Each row
// opens one test page in edit mode; every test page returns here.
class CPageMainTests : public CStandardPage
{
public:
    static constexpr int PAGE_ID = 8;
    // The pages the rows open, row by row; the row after them is BACK.
    static constexpr int TEST_PAGES[] = {10, 11, 12, 13, 14, 15, 16, 17, 18};
    static constexpr int TEST_ROWS = int(std::size(TEST_PAGES));

    CPageMainTests(QWidget *parent, int id, CStandardView *view);

    void enterAction() override;
    int keyPressEvent(int key) override;
    using CAtomPage::keyPressEvent;
};
