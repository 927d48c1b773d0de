#pragma once
// For the handler's tests that print for real: the system root made ready as start-up leaves it
// (the setup step run, the monitor names set, the empty settings file), and the handler's pause
// between output checks counted.
#include "mailstore/CZorlaOutlookHandler.h"

#include "pdfprinter/EngineNames.h"
#include "platform/setup/SetupStep.h"
#include "platform/system/SystemPaths.h"

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace mailstore_test {

// The direct printer has despooled the job when the print returns; a wait that goes on past
// this many pauses is a fault, ended instead of waiting without end.
constexpr int kPollLimit = 100;

inline void PrepareRealPrinting(CZorlaOutlookHandler& handler, std::atomic<int>& stop, int& pauses)
{
    g_bIs64BitOS = platform::NativeIs64Bit();
    SetMonitorNames();
    const platform::SetupStep::Result setup = platform::SetupStep::Run();
    ASSERT_TRUE(setup.ok) << setup.errors.join(QLatin1Char('\n')).toStdString();
    QFile cfg(GetConfigFilePath());  // start-up makes the settings file, empty
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
    cfg.close();
    handler.m_pause = [&stop, &pauses](int) {
        if (++pauses == kPollLimit) {
            ADD_FAILURE() << "the output never became complete";
            stop = 1;
        }
        QThread::msleep(20);
    };
}

}  // namespace mailstore_test
