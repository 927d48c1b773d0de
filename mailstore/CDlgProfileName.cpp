/*
 * Implements a modal dialog with an editable combo box of profile names and OK/Cancel buttons. The
 * caller sets m_pProfileNames before showing it, and the first showEvent fills the list once. OK
 * copies the edit text into m_strProfileName, even a typed name that is not in the list.
 * ShowProfileChooser wraps the dialog and reports IDOK or IDCANCEL.
 */
#include "mailstore/CDlgProfileName.h"

#include "mailstore/ProfileChooser.h"
#include "platform/system/MessageBox.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

CDlgProfileName::CDlgProfileName(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Choose Profile..."));
    setObjectName(QStringLiteral("336"));
    m_cboProfiles = new QComboBox(this);
    m_cboProfiles->setObjectName(QStringLiteral("1010"));
    m_cboProfiles->setEditable(true);
    // This policy applies only to entries the user types. The initial names are sorted in
    // OnInitDialog because addItems appends them in the given order.
    m_cboProfiles->setInsertPolicy(QComboBox::InsertAlphabetically);
    m_hIconOk = style()->standardIcon(QStyle::SP_DialogOkButton);
    m_hIconCancel = style()->standardIcon(QStyle::SP_DialogCancelButton);
    m_btnOK = new QPushButton(m_hIconOk, QStringLiteral("OK"), this);
    m_btnOK->setObjectName(QStringLiteral("1"));
    m_btnOK->setDefault(true);
    m_btnCancel = new QPushButton(m_hIconCancel, QStringLiteral("Cancel"), this);
    m_btnCancel->setObjectName(QStringLiteral("2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOK);
    buttons->addWidget(m_btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_cboProfiles);
    layout->addLayout(buttons);
    connect(m_btnOK, &QPushButton::clicked, this, &CDlgProfileName::OnBnClickedOk);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CDlgProfileName::showEvent(QShowEvent* event)
{
    // The guard limits OnInitDialog to the first show, so hiding and showing again does not add
    // the names twice.
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CDlgProfileName::OnInitDialog()
{
    if (m_pProfileNames != nullptr) {
        // Sorted as the system's sorted combo box sorts: without regard to case ("apple" before
        // "Zebra"); names that differ only in case keep one fixed order.
        QStringList names = *m_pProfileNames;
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
            const int folded = a.compare(b, Qt::CaseInsensitive);
            // "apple", "zebra" and "Zebra" sort as apple, Zebra, zebra. The case-insensitive order
            // comes first, then a plain code-unit comparison, where upper case comes first.
            return folded != 0 ? folded < 0 : a < b;
        });
        m_cboProfiles->addItems(names);
    }
    // Nothing is chosen: the edit field starts empty.
    m_cboProfiles->setCurrentIndex(-1);
    m_cboProfiles->setEditText(QString());
}

void CDlgProfileName::OnBnClickedOk()
{
    // currentText is the edit text, so a typed name is returned too, and an empty edit gives an
    // empty name.
    m_strProfileName = m_cboProfiles->currentText();
    done(QDialog::Accepted);
}

namespace mailstore {

int ShowProfileChooser(const QStringList& names, QString* chosen)
{
    CDlgProfileName dialog;
    // The pointer refers to the caller's list, which outlives the modal exec below.
    dialog.m_pProfileNames = &names;
    if (dialog.exec() != QDialog::Accepted)
        return platform::IDCANCEL;
    // A null `chosen` still reports IDOK.
    if (chosen != nullptr)
        *chosen = dialog.GetProfileName();
    return platform::IDOK;
}

}  // namespace mailstore
