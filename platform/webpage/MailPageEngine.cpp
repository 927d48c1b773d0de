#include "platform/webpage/MailPageEngine.h"

#include <QCoreApplication>
#include <QWebEngineUrlScheme>

#include <mutex>

#include <cerrno>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform::webpage {
namespace {

constexpr char kNoSandbox[] = "QTWEBENGINE_DISABLE_SANDBOX";
constexpr char kChromiumFlags[] = "QTWEBENGINE_CHROMIUM_FLAGS";

void RegisterScheme(const QString& name, QWebEngineUrlScheme::Syntax syntax)
{
    if (!QWebEngineUrlScheme::schemeByName(name.toLatin1()).name().isEmpty())
        return;
    QWebEngineUrlScheme scheme(name.toLatin1());
    scheme.setSyntax(syntax);
    // Secure: a page of ours never loads plain http (Chromium blocks it as mixed content
    // before any request is made). Not local: a local page would need leave to read local
    // files (LocalContentCanAccessFileUrls) to load its own parts.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme
                    | QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
    QWebEngineUrlScheme::registerScheme(scheme);
}

// Chromium's sandbox needs new user, process and network namespaces of an ordinary user.
bool UserNamespacesWork()
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0)
        ::_exit(::unshare(CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET) == 0 ? 0 : 1);
    int status = 0;
    pid_t waited = -1;
    do {
        waited = ::waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    return waited == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void ChooseSandbox()
{
    if (qEnvironmentVariableIsSet(kNoSandbox))
        return;
    if (::geteuid() == 0 || !UserNamespacesWork())
        qputenv(kNoSandbox, "1");
}

// Gives our scripts the engine's collector (gc()): a page printer that writes page after page
// into one document has it collect what the pages before left (MailPage::Write). Chromium
// reads one set of V8 flags: where the environment gives its own, ours is left out.
void ExposeCollector()
{
    const QByteArray flags = qgetenv(kChromiumFlags);
    if (flags.contains("--js-flags"))
        return;
    qputenv(kChromiumFlags, (flags.trimmed() + " --js-flags=--expose-gc").trimmed());
}

}  // namespace

const QString MailPageEngine::kPageScheme = QStringLiteral("pagevane");
const QString MailPageEngine::kPartScheme = QStringLiteral("cid");

void MailPageEngine::PrepareBeforeApplication()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Ready();
}

void MailPageEngine::Ready()
{
    // Once per process: the browser engine and its URL schemes are the process's.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterScheme(kPageScheme, QWebEngineUrlScheme::Syntax::Host);
        RegisterScheme(kPartScheme, QWebEngineUrlScheme::Syntax::Path);
        ChooseSandbox();
        ExposeCollector();
    });
}

bool MailPageEngine::SandboxOn()
{
    return qEnvironmentVariableIntValue(kNoSandbox) == 0;
}

}  // namespace platform::webpage
