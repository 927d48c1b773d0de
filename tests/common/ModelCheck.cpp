#include "ModelCheck.h"

#include <QAbstractItemModelTester>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

namespace testing_support {
namespace {

// The tester reports through warnings of its logging category; everything else goes on to the
// handler that was there before the first check.
std::mutex g_lock;
int g_checks = 0;
QtMessageHandler g_previous = nullptr;

void TakeFindings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const bool finding = type != QtDebugMsg && type != QtInfoMsg && context.category != nullptr
                         && std::strcmp(context.category, "qt.modeltest") == 0;
    if (finding) {
        ADD_FAILURE() << "model check: " << message.toStdString();
        return;
    }
    if (g_previous != nullptr)
        g_previous(type, context, message);
}

}  // namespace

ModelCheck::ModelCheck(QAbstractItemModel* model)
{
    {
        std::lock_guard lock(g_lock);
        if (g_checks++ == 0)
            g_previous = qInstallMessageHandler(TakeFindings);
    }
    m_tester = std::make_unique<QAbstractItemModelTester>(model,
                                                          QAbstractItemModelTester::FailureReportingMode::Warning);
}

ModelCheck::~ModelCheck()
{
    m_tester.reset();
    std::lock_guard lock(g_lock);
    if (--g_checks == 0)
        qInstallMessageHandler(g_previous);
}

}  // namespace testing_support
