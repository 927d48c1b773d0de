#pragma once
// For the handler's tests that print for real: the system root made ready as start-up leaves it
// (the setup step run, the monitor names set, the empty settings file), the handler's pause
// between output checks counted, and a test fixture that prints items as the conversion worker
// does.
#include "mailstore/CZorlaOutlookHandler.h"

#include "common/TestSupport.h"
#include "conversion/RichEditBodyPrinter.h"
#include "pdfprinter/ConversionSettings.h"
#include "pdfprinter/EngineNames.h"
#include "pdfprinter/JobHandoff.h"
#include "pdfprinter/PrintJob.h"
#include "platform/setup/SetupStep.h"
#include "platform/spooler/Spooler.h"
#include "platform/system/SystemPaths.h"
#include "shell/RunState.h"

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace mailstore_test {

// The output wait's pauses come after the job has ended (the handler waits for that without
// pausing); a wait that goes on past this many pauses is a fault, ended instead of waiting
// without end.
constexpr int kPollLimit = 100;

// The output wait's pause of a handler that prints for real: short, and counted.
inline mailstore::HandlerOptions RealPrintingOptions(std::atomic<int>& stop, int& pauses)
{
    return {.pause = [&stop, &pauses](int) {
        if (++pauses == kPollLimit) {
            ADD_FAILURE() << "the output never became complete";
            stop = 1;
        }
        QThread::msleep(20);
    }};
}

inline void PrepareRealPrinting(CZorlaOutlookHandler& handler)
{
    g_bIs64BitOS = platform::NativeIs64Bit();
    SetMonitorNames();
    const platform::SetupStep::Result setup = platform::SetupStep::Run();
    ASSERT_TRUE(setup.ok) << setup.errors.join(QLatin1Char('\n')).toStdString();
    QFile cfg(GetConfigFilePath());  // start-up makes the settings file, empty
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
    cfg.close();
    handler.SetRichTextPrinter(std::make_shared<conversion::RichEditBodyPrinter>());
}

// A test that prints for real: a fresh system root made ready by PrepareRealPrinting, the
// message boxes recorded, the conversion's stop request and the handler.
class RealPrintingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_state.m_pConversionStop = &m_stop;
        m_job.showMessage = m_messages.Handler();
        PrepareRealPrinting(m_handler);
    }

    void TearDown() override
    {
        g_ConversionSettings.reset();
        m_state.m_pConversionStop = nullptr;
    }

    // Sets up the job as the conversion worker does and prints the item; the path of a copy of
    // the PDF in the system root.
    QString Print(const QString& entryId, int paper)
    {
        auto settings = std::make_unique<ConversionSettings>();
        settings->pszCurrentItem = entryId;
        settings->ppszItems = {entryId};
        settings->nItems = 1;
        settings->nPaperSize = paper;
        g_ConversionSettings = std::move(settings);
        EXPECT_EQ(InitParams(nullptr, &m_job), 1) << m_messages.Texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(PrintPdfAuto(0, &m_handler, &m_state, m_job), 1)
            << m_messages.Texts().join(QLatin1Char('|')).toStdString();
        QString name;
        platform::Spooler::GetDefaultPrinter(&name, 260);
        EXPECT_EQ(name, QStringLiteral("Dorvak PS Printer"));
        const QString copy = m_root.Path() + QStringLiteral("/printed-%1.pdf").arg(++m_printed);
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(m_job.g_strGsOutputFile, copy));
        return copy;
    }

    testing_support::TempSystemRoot m_root;
    testing_support::MessageScript m_messages;
    RunState m_state;
    std::atomic<int> m_stop{0};
    int m_pauses = 0;
    CZorlaOutlookHandler m_handler{&m_state, RealPrintingOptions(m_stop, m_pauses)};
    int m_printed = 0;
    pdfprinter::PrintJob m_job;  // the job of the item printed last
};

}  // namespace mailstore_test
