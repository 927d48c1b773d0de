#pragma once
// The browser as the main window lays it out, without the rest of the window: the folder tree on
// the left, the item list above the preview on the right, wired to each other and shown.
// The tests of the browser and the benchmark's listing through the window share it.
#include "CallScript.h"
#include "shell/CListviewmails.h"
#include "shell/CTreeviewfolders.h"
#include "shell/Chtmlpreview.h"
#include "shell/RunState.h"

#include <QSplitter>
#include <QTest>

struct BrowserPanes {
    RunState state;
    testing_support::CallScript calls;  // the calls into the tree's mail library
    QSplitter splitter;
    CTreeviewfolders* tree = nullptr;
    CListviewmails* list = nullptr;
    Chtmlpreview* preview = nullptr;

    // Builds the panes; true once the window is shown on the screen.
    bool Show()
    {
        auto* right = new QSplitter(Qt::Vertical);
        right->addWidget(list = new CListviewmails);
        right->addWidget(preview = new Chtmlpreview);
        splitter.addWidget(tree = new CTreeviewfolders(state, nullptr, {.library = calls.Options()}));
        splitter.addWidget(right);
        tree->SetItemListView(list);
        tree->SetPreview(preview);
        splitter.resize(1400, 800);
        splitter.show();
        return QTest::qWaitForWindowExposed(&splitter);
    }
};
