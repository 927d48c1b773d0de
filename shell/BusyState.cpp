/*
 * Keeps the idle flag and a count of open waits: flag changes reach IdleChanged through
 * ShownValue's Changed signal, and only the first wait sets the override cursor and the last
 * restores it.
 */
#include "shell/BusyState.h"

#include <QCursor>
#include <QGuiApplication>

namespace shell {

BusyState::WaitCursor::WaitCursor(BusyState& busy) : m_busy(busy)
{
    m_busy.BeginWait();
}

BusyState::WaitCursor::~WaitCursor()
{
    m_busy.EndWait();
}

BusyState::BusyState()
{
    connect(&m_bIdle, &ShownValue::Changed, this, [this] { emit IdleChanged(IsIdle()); });
}

BusyState::~BusyState()
{
    // Closes waits still open, so the cursor set by BeginWait is restored.
    while (m_nWaits > 0)
        EndWait();
}

void BusyState::SetIdle(bool idle)
{
    m_bIdle = idle ? 1 : 0;
}

void BusyState::BeginWait()
{
    if (m_nWaits++ == 0)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void BusyState::EndWait()
{
    // An EndWait with no open wait does nothing, so restores never outnumber sets.
    if (m_nWaits > 0 && --m_nWaits == 0)
        QGuiApplication::restoreOverrideCursor();
}

}  // namespace shell
