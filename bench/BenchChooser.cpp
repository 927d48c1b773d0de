#include "bench/BenchChooser.h"
#include "app/ProgramViews.h"

#include "mailstore/CDlgProfileName.h"
#include "mailstore/CZorlaOutlookHandler.h"
#include "platform/mailapi/ProfileStore.h"
#include "platform/system/MessageBox.h"
#include "shell/AppLook.h"
#include "shell/CMainFrame.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace bench {
namespace {

QTextStream& Out()
{
    static QTextStream out(stdout);
    return out;
}

// `count` profiles with names like "Mailbox 01234 Sales", in no particular order, each with one
// store file (never opened: the timing ends at the logon).
bool WriteProfiles(int count)
{
    const QStringList words{QStringLiteral("Sales"),   QStringLiteral("Support"),
                            QStringLiteral("Archive"), QStringLiteral("Büro"),
                            QStringLiteral("販売"),    QStringLiteral("Home")};
    QRandomGenerator random(14);
    QJsonArray profiles;
    for (int i = 0; i < count; ++i) {
        const int number = static_cast<int>(random.bounded(count * 10));
        const QString name = QStringLiteral("Mailbox %1 %2")
                                 .arg(number, 6, 10, QLatin1Char('0'))
                                 .arg(words[i % words.size()]);
        profiles.append(QJsonObject{
            {QStringLiteral("name"), name},
            {QStringLiteral("stores"), QJsonArray{QStringLiteral("/nonexistent/%1.ost").arg(i)}}});
    }
    QFile file(platform::mailapi::ProfileStore::FilePath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(QJsonDocument(QJsonObject{{QStringLiteral("profiles"), profiles}}).toJson())
           > 0;
}

QString Ms(qint64 nanoseconds)
{
    return QString::number(static_cast<double>(nanoseconds) / 1e6, 'f', 1) + QStringLiteral(" ms");
}

struct Timings {
    qint64 shown = -1;  // the dialog is on screen with its list filled
    qint64 popup = -1;  // the drop-down list opened and closed again
    qint64 typed = -1;  // a name typed letter by letter into the edit field
    qint64 total = -1;  // OK pressed and the logon attempted
    int offered = 0;
    QString chosen;  // what OK took from the edit field
};

// Works the dialog like a user once it is on screen: opens the list, types the last name, OK.
void DriveDialog(QElapsedTimer& clock, Timings& t, const QString& target)
{
    auto* dialog = qobject_cast<CDlgProfileName*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
        QTimer::singleShot(0, [&clock, &t, target] { DriveDialog(clock, t, target); });
        return;
    }
    t.shown = clock.nsecsElapsed();
    t.offered = dialog->m_cboProfiles->count();
    QElapsedTimer step;
    step.start();
    dialog->m_cboProfiles->showPopup();
    QCoreApplication::processEvents();
    dialog->m_cboProfiles->hidePopup();
    t.popup = step.nsecsElapsed();
    step.restart();
    QTest::keyClicks(dialog->m_cboProfiles->lineEdit(), target);
    t.typed = step.nsecsElapsed();
    dialog->m_btnOK->click();
    t.chosen = dialog->GetProfileName();
}

}  // namespace

int RunChooserBench(int profiles, const QString& pst)
{
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    qputenv("PAGEVANE_SYSTEM_ROOT", QFile::encodeName(root.path()));
    if (!WriteProfiles(profiles)) {
        Out() << "cannot write " << platform::mailapi::ProfileStore::FilePath() << "\n";
        return 1;
    }
    // A name from the middle of the store, in plain letters so that it can be typed key by key.
    QString target;
    const auto stored = platform::mailapi::ProfileStore::Profiles();
    for (auto i = stored.size() / 2; i < stored.size() && target.isEmpty(); ++i) {
        if (stored[i].name.endsWith(QLatin1String("Sales")))
            target = stored[i].name;
    }

    // Boxes would wait for a user: their texts go to the output, OK is the answer.
    platform::SetMessageHandler([](const platform::MessageRequest& request) {
        Out() << "message: " << request.text << "\n";
        return static_cast<int>(platform::IDOK);
    });
    // The main window in the program's own look; My Mailbox as its command runs it.
    shell::ApplyAppLook(shell::ReadApplicationLook());
    CMainFrame frame{std::make_unique<app::ProgramViews>()};
    frame.showMaximized();
    CZorlaOutlookHandler handler;
    QElapsedTimer clock;
    Timings t;
    QTimer::singleShot(0, [&clock, &t, target] { DriveDialog(clock, t, target); });
    clock.start();
    frame.OnMyMailbox();
    t.total = clock.nsecsElapsed();
    frame.hide();  // closing would ask and end the process

    Out() << "profiles: " << profiles << " (" << t.offered << " offered)\n"
          << "chooser shown: " << Ms(t.shown) << "\n"
          << "list opened and closed: " << Ms(t.popup) << "\n"
          << "name typed (" << target.size() << " keys): " << Ms(t.typed)
          << (t.chosen == target ? QString() : QStringLiteral(", but OK took \"%1\"").arg(t.chosen))
          << "\n"
          << "My Mailbox to logon tried: " << Ms(t.total) << "\n";
    Out().flush();
    if (!pst.isEmpty()) {
        clock.restart();
        const int opened = handler.OpenPstFile(pst);
        Out() << "Open PST (temporary profile made and deleted): " << Ms(clock.nsecsElapsed())
              << (opened == 1 ? QString() : QStringLiteral(", failed")) << "\n";
        handler.CloseSession();
    }
    return t.offered == profiles && t.chosen == target ? 0 : 1;
}

}  // namespace bench
