// The wizard pages are made of the shell's small controls, in the Tahoma font, and every button
// of the pages and the conversion view has its icon.
#include "conversion/Cviewpagesettings.h"
#include "conversion/Cviewpdfconversion.h"
#include "conversion/Cviewsecuritysettings.h"
#include "conversion/WizardControls.h"
#include "shell/CButtonCheckTransparent.h"
#include "shell/CStaticTransparent.h"
#include "shell/CXPGroupBox.h"
#include "shell/Cbuttontransparent.h"
#include "shell/RunState.h"

#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

// Each page is built on its own RunState and its controls are looked up by object name, so a
// control that is renamed or built as a plain Qt widget makes qobject_cast give nullptr and fails
// the check.
TEST(WizardSmallControls, PagesUseTheShellControls)
{
    RunState state;
    Cviewpagesettings page(state);
    // Both group boxes of the page settings page must paint caption and body white.
    for (CXPGroupBox* group : {page.m_grpDestination, page.m_grpPageSettings}) {
        EXPECT_EQ(group->CaptionBackColor(), QColor(Qt::white));
        EXPECT_EQ(group->BodyBackColor(), QColor(Qt::white));
    }
    EXPECT_NE(qobject_cast<CStaticTransparent*>(page.findChild<QWidget*>(QStringLiteral("m_stcDestination"))), nullptr);
    EXPECT_NE(qobject_cast<CStaticTransparent*>(page.findChild<QWidget*>(QStringLiteral("m_stcPageSize"))), nullptr);
    // The streamed objectName tells which of the four widgets has another font family when the
    // check fails.
    for (QWidget* w : std::initializer_list<QWidget*>{page.m_cmbPageSize, page.m_stcDestination, page.m_stcPageSize,
                                                      page.m_editPath}) {
        EXPECT_EQ(w->font().family(), QStringLiteral("Tahoma")) << w->objectName().toStdString();
        EXPECT_LE(w->fontMetrics().height(), 16);  // height 16 is the character cell
    }

    // The security page is built without a RunState; its buttons are looked up by the numeric
    // names "205" to "213" as they stand.
    Cviewsecuritysettings security;
    EXPECT_NE(qobject_cast<Cbuttontransparent*>(security.findChild<QWidget*>(QStringLiteral("205"))), nullptr);
    EXPECT_NE(qobject_cast<Cbuttontransparent*>(security.findChild<QWidget*>(QStringLiteral("206"))), nullptr);
    for (const char* id : {"210", "211", "212", "213"})
        EXPECT_NE(qobject_cast<CButtonCheckTransparent*>(security.findChild<QWidget*>(QLatin1String(id))), nullptr)
            << id;
    for (const char* name : {"m_stcEncryption", "m_stcOpenPassword", "m_stcPassword"})
        EXPECT_NE(qobject_cast<CStaticTransparent*>(security.findChild<QWidget*>(QLatin1String(name))), nullptr)
            << name;
    // Only the body colour of these group boxes is checked, not the caption colour.
    for (CXPGroupBox* group : {security.m_grpSecurity, security.m_grpPermissions})
        EXPECT_EQ(group->BodyBackColor(), QColor(Qt::white));
    EXPECT_EQ(security.m_chkPrint->font().family(), QStringLiteral("Tahoma"));
}

TEST(WizardSmallControls, EveryButtonHasItsIcon)
{
    // Each resource icon must load and also render at 16 by 16, since a non-null QIcon can still
    // give a null pixmap when its image cannot be read.
    for (const char* number : {"328", "331", "332", "333", "334"}) {
        const QIcon icon = conversion::ResourceIcon(QLatin1String(number));
        EXPECT_FALSE(icon.isNull()) << number;
        EXPECT_FALSE(icon.pixmap(16, 16).isNull()) << number;
    }
    RunState state;
    Cviewpagesettings page(state);
    Cviewsecuritysettings security;
    // The conversion view takes both pages, so all three are built before any button is checked.
    Cviewpdfconversion view(state, page, security);
    // The button's text is streamed to name the button whose icon is missing.
    for (QPushButton* button :
         {page.m_btnBack, page.m_btnNext, page.m_btnBrowse, view.m_btnBack, view.m_btnStop, view.m_btnWait})
        EXPECT_FALSE(button->icon().isNull()) << button->text().toStdString();
}
