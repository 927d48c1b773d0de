// The folder tree in every look: the three check states must be told apart at a glance, and
// the expand arrows must stand out from the tree's background (#17).
#include "shell/CTreeviewfolders.h"
#include "shell/FolderTreeModel.h"
#include "shell/RunState.h"

#include "common/LookSupport.h"
#include "common/PixelContrast.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

using testing_support::StartWithLook;

using shell::Checked;
using shell::Partly;
using shell::Unchecked;
using testing_support::StrongestContrast;

// How many pixels of two equally sized pictures differ clearly (any channel by more than 48).
int ClearlyDifferentPixels(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QColor p(a.pixel(x, y));
            const QColor q(b.pixel(x, y));
            if (std::abs(p.red() - q.red()) > 48 || std::abs(p.green() - q.green()) > 48
                || std::abs(p.blue() - q.blue()) > 48)
                ++count;
        }
    return count;
}

class TreeInEveryLook : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        StartWithLook(GetParam());
        tree = std::make_unique<CTreeviewfolders>(state);
        tree->m_strRootName = QStringLiteral("MailBox");
        tree->resize(300, 200);
        root = tree->m_pTree->InsertItem(QStringLiteral("MailBox"), 0, 0, TVI_NONE);
        const HTREEITEM inbox = tree->m_pTree->InsertItem(QStringLiteral("Inbox"), 1, 1, root);
        tree->m_pTree->InsertItem(QStringLiteral("Old"), 10, 10, inbox);
        checked = inbox;
        partly = tree->m_pTree->InsertItem(QStringLiteral("Sent"), 10, 10, root);
        unchecked = tree->m_pTree->InsertItem(QStringLiteral("Drafts"), 10, 10, root);
        tree->m_pTree->SetCheckState(checked, Checked);
        tree->m_pTree->SetCheckState(partly, Partly);
        tree->m_pTree->SetCheckState(unchecked, Unchecked);
        tree->m_pTree->SetCheckState(root, Partly);
        // Only the root is open: Inbox shows a closed arrow, the root an open one.
        tree->expand(tree->Model()->IndexFromHandle(root));
        tree->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
        tree->clearSelection();
        tree->setCurrentIndex(QModelIndex());
        picture = tree->viewport()->grab().toImage();
    }

    void TearDown() override
    {
        tree.reset();
        StartWithLook(214);
    }

    QImage CheckBox(HTREEITEM item) const { return picture.copy(tree->CheckBoxRect(item)); }

    // The part of the row left of the item where the tree draws its arrow.
    QImage Arrow(HTREEITEM item) const
    {
        const QRect row = tree->visualRect(tree->Model()->IndexFromHandle(item));
        return picture.copy(QRect(row.left() - tree->indentation(), row.top(), tree->indentation(), row.height()));
    }

    RunState state;
    std::unique_ptr<CTreeviewfolders> tree;
    HTREEITEM root = TVI_NONE, checked = TVI_NONE, partly = TVI_NONE, unchecked = TVI_NONE;
    QImage picture;
};

TEST_P(TreeInEveryLook, ThreeCheckStatesLookDifferent)
{
    const QImage on = CheckBox(checked);
    const QImage part = CheckBox(partly);
    const QImage off = CheckBox(unchecked);
    ASSERT_FALSE(on.isNull());
    ASSERT_EQ(on.size(), part.size());
    ASSERT_EQ(on.size(), off.size());
    // A few pixels of anti-aliasing do not make a state recognisable: ask for a tenth of
    // the box.
    const int enough = on.width() * on.height() / 10;
    EXPECT_GE(ClearlyDifferentPixels(on, part), enough) << "checked and partly checked";
    EXPECT_GE(ClearlyDifferentPixels(part, off), enough) << "partly checked and unchecked";
    EXPECT_GE(ClearlyDifferentPixels(on, off), enough) << "checked and unchecked";
    // The partly checked root has the same box as a partly checked leaf.
    EXPECT_EQ(ClearlyDifferentPixels(CheckBox(root), part), 0);
}

TEST_P(TreeInEveryLook, ExpandArrowsStandOut)
{
    const QColor background = tree->viewport()->palette().color(QPalette::Base);
    // 3:1 is the least contrast asked of graphical objects that carry meaning.
    EXPECT_GE(StrongestContrast(Arrow(root), background), 3.0) << "open arrow of the root";
    EXPECT_GE(StrongestContrast(Arrow(checked), background), 3.0) << "closed arrow of Inbox";
}

INSTANTIATE_TEST_SUITE_P(Looks, TreeInEveryLook, ::testing::Range(210, 219),
                         [](const ::testing::TestParamInfo<int>& look) { return "Look" + std::to_string(look.param); });

}  // namespace
