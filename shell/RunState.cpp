/*
 * Implements the store's run-state accessors over RunState's atomics and guarded containers, so
 * workers and the GUI read and write one shared set of run results.
 */
#include "shell/RunState.h"

RunState::RunState() = default;

RunState::~RunState() = default;

bool RunState::ConversionStopRequested() const
{
    // No conversion view means a null pointer, and so no stop.
    const std::atomic<int>* stop = m_pConversionStop.load();
    return stop != nullptr && stop->load() != 0;
}

void RunState::KeepFirstFailure(const QString& reason)
{
    // An empty reason never takes the slot, so a later failure that has a reason can still fill
    // it.
    if (reason.isEmpty())
        return;
    // The check and the write happen under one lock, so when two workers fail together only the
    // first reason is kept.
    m_strFirstFailure.With([&](QString& first) {
        if (first.isEmpty())
            first = reason;
    });
}

int RunState::Scope() const
{
    return m_nScope.load();
}

bool RunState::LoadStopRequested() const
{
    return m_bStopLoad.load() == 1;
}

void RunState::ClearLoadStop()
{
    m_bStopLoad = 0;
}

bool RunState::ReuseProfile() const
{
    return m_bReuseProfile.load() == 1;
}

QString RunState::CurrentFolder() const
{
    return m_strCurrentFolder.Get();
}

void RunState::ClearRunResults()
{
    // Only the converted and failed lists are emptied here; the failed items and the first failure
    // keep their contents.
    if (!m_Converted.Get().isEmpty())
        m_Converted.Set({});
    if (!m_Failed.Get().isEmpty())
        m_Failed.Set({});
}

void RunState::AddConverted(const QString& entryId)
{
    m_Converted.With([&](QStringList& list) { list << entryId; });
}

void RunState::AddFailed(const QString& entryId, const QString& folderPath, const QString& subject,
                         const QString& reason)
{
    m_Failed.With([&](QStringList& list) { list << entryId; });
    // The multimap keeps duplicate keys, so one folder path can hold several failed subjects.
    m_FailedItems.With([&](TextMultiMap& map) { map.emplace(folderPath, subject); });
    KeepFirstFailure(reason);
}
