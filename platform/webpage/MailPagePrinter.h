#pragma once
// Lays out pages in the engine and prints them to PDF, several at once (one on each of its
// lanes, each lane a page with a render process of its own), each within its limits: see
// MailPageLane. Pages are started in the order asked for. The printer's own thread (the GUI
// thread) never waits on a page: everything runs on the engine's signals.
//
// Threads: made and deleted on the GUI thread. Print and CancelAll may be called from any
// thread; a worker waits for its result, a call on the GUI thread waits in a local event loop.
#include "platform/webpage/MailPageJob.h"
#include "platform/webpage/MailPageLimits.h"

#include <QObject>
#include <QPageLayout>

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

namespace platform::webpage {

class MailPageLane;
class MailPageProfile;
struct MailPageSource;

class MailPagePrinter : public QObject {
    Q_OBJECT
public:
    // `lanes`: how many pages are laid out at once (at least one).
    explicit MailPagePrinter(int lanes = 1, QObject* parent = nullptr);
    ~MailPagePrinter() override;

    // Lays out `source` and prints it on `layout`, backgrounds included, within `limits`. A print
    // asked for since `cancels` (Cancels() when the caller began, before it made `source`) was
    // followed by CancelAll fails as stopped at once.
    PrintedPage Print(std::shared_ptr<const MailPageSource> source, const QPageLayout& layout,
                      const MailPageLimits& limits, quint64 cancels);
    PrintedPage Print(std::shared_ptr<const MailPageSource> source, const QPageLayout& layout,
                      const MailPageLimits& limits = {});

    // Every print waiting or running, or asked for by a caller that began before, ends now,
    // failed as stopped.
    void CancelAll();
    // How many times CancelAll was called.
    quint64 Cancels() const { return m_cancels.load(); }
    // The most pages that were laid out at once since the last call (or since it was made).
    int TakeMostAtOnce() { return m_mostAtOnce.exchange(0); }

private:
    void Enqueue(std::shared_ptr<MailPageJob> job);
    void StartWaiting();

    std::unique_ptr<MailPageProfile> m_profile;
    std::vector<MailPageLane*> m_lanes;  // children, deleted before the profile
    std::deque<std::shared_ptr<MailPageJob>> m_queue;
    std::atomic<quint64> m_cancels{0};
    std::atomic<int> m_mostAtOnce{0};
};

}  // namespace platform::webpage
