#pragma once
// A number of the run state that the main window shows (the phase, which enables the store and
// convert commands; the status pane's text): an atomic, so any thread may read and write it, that
// announces every change by Changed() on the thread it was made on (the GUI thread). The window
// brings what it shows up to date on that signal instead of polling.
#include <QObject>

#include <atomic>

namespace shell {

class ShownValue : public QObject {
    Q_OBJECT
public:
    explicit ShownValue(int initial);
    ~ShownValue() override;

    // Any thread.
    int load() const { return m_value.load(); }
    operator int() const { return m_value.load(); }
    void store(int value);
    ShownValue& operator=(int value);
    bool compare_exchange_strong(int& expected, int desired);

signals:
    // Emitted on the GUI thread after each change: at once when the change was made there,
    // else queued, in the order of the changing thread's other hand-overs.
    void Changed();

private:
    void Announce();

    std::atomic<int> m_value;
};

}  // namespace shell
