/*
 * Builds the Set Password question as a label above a right-aligned pair of buttons. Yes is the
 * default button and accepts the dialog; No rejects it.
 */
#include "conversion/CDlgPassword.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CDlgPassword::CDlgPassword(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Set Password"));
    auto* text = new QLabel(QStringLiteral("Do you want to set any Open Password for PDF?"), this);
    auto* yes = new QPushButton(QStringLiteral("Yes"), this);
    // The object names carry the Answer ids, 1 for Yes and 2 for No, so that the buttons can be
    // found by them.
    yes->setObjectName(QStringLiteral("1"));
    yes->setDefault(true);
    auto* no = new QPushButton(QStringLiteral("No"), this);
    no->setObjectName(QStringLiteral("2"));
    connect(yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(no, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(no);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(buttons);
}
