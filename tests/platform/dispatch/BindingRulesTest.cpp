// The rules of late-bound calls: empty drivers, result conversions, the two failure kinds and
// the cut of long descriptions, creation by ProgID.
#include "platform/dispatch/COleDispatchDriver.h"
#include "platform/dispatch/COleDispatchException.h"
#include "platform/dispatch/DispatchFactory.h"
#include "platform/dispatch/DispatchFailure.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using platform::dispatch::DispatchFactory;
using platform::dispatch::DispatchFailure;

namespace {

// An object whose one operation gives a chosen result or failure.
class Scripted : public DispObject {
public:
    // The answer function runs on every Invoke, so a case can hand back a fixed value, a fresh
    // object each time, or throw to drive the driver's failure paths.
    explicit Scripted(std::function<Variant()> answer) : m_answer(std::move(answer)) {}
    // Everything the driver sent is recorded and the call counted before m_answer runs, so the
    // record holds even when the answer throws. Tests read these fields after a call to check the
    // dispid, kind and arguments.
    Variant Invoke(DISPID dispid, WORD kind, const std::vector<Variant>& args) override
    {
        lastDispid = dispid;
        lastKind = kind;
        lastArgs = args;
        ++calls;
        return m_answer();
    }
    // -1, 0 and an empty argument list mean no call has reached the object yet. calls counts each
    // Invoke, so a test can check that one typed read made exactly one call.
    DISPID lastDispid = -1;
    WORD lastKind = 0;
    std::vector<Variant> lastArgs;
    int calls = 0;

private:
    std::function<Variant()> m_answer;
};

}  // namespace

// A driver with no object makes no call and throws nothing, and every result it was asked to fill
// keeps the value it had before, for each of the five result types.
TEST(BindingRules, EmptyDriverKeepsPresetResults)
{
    COleDispatchDriver empty;
    QString text = QStringLiteral("preset");
    int number = 7;
    BOOL flag = 1;
    DATE date = 2.5;
    // object starts out holding an object, so the last check shows that the empty driver did not
    // clear it.
    COleDispatchDriver object(std::make_shared<Scripted>([] { return Variant(); }));
    EXPECT_NO_THROW(empty.GetProperty(0, VT_BSTR, &text));
    EXPECT_NO_THROW(empty.GetProperty(1, VT_I4, &number));
    EXPECT_NO_THROW(empty.GetProperty(2, VT_BOOL, &flag));
    EXPECT_NO_THROW(empty.GetProperty(3, VT_DATE, &date));
    EXPECT_NO_THROW(empty.GetProperty(4, VT_DISPATCH, &object));
    EXPECT_EQ(text, QStringLiteral("preset"));
    EXPECT_EQ(number, 7);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(date, 2.5);
    EXPECT_FALSE(object.IsEmpty());
}

TEST(BindingRules, ResultsAndConversions)
{
    // Each case gives the object's answer, the type asked for, and the expected result in the
    // field that type fills; the other fields are unused for that case.
    struct Case {
        const char* name;
        Variant answer;
        VARTYPE wanted;
        QString text;
        int number;
        double date;
        bool objectEmpty;
    };
    // An empty Variant gives empty text, 0, 0.0 and an empty object driver, which overwrites the
    // -5 and the held object each loop starts with. Text " 17 " reads as 17, so surrounding spaces
    // are allowed, and true reads as exactly 1.
    const Case cases[] = {
        {.name = "true is exactly 1",
         .answer = Variant::FromBool(true),
         .wanted = VT_BOOL,
         .text = {},
         .number = 1,
         .date = 0,
         .objectEmpty = true},
        {.name = "false is 0",
         .answer = Variant::FromBool(false),
         .wanted = VT_BOOL,
         .text = {},
         .number = 0,
         .date = 0,
         .objectEmpty = true},
        {.name = "absent text reads empty",
         .answer = Variant(),
         .wanted = VT_BSTR,
         .text = QStringLiteral(""),
         .number = -5,
         .date = 0,
         .objectEmpty = true},
        {.name = "absent integer reads 0",
         .answer = Variant(),
         .wanted = VT_I4,
         .text = {},
         .number = 0,
         .date = 0,
         .objectEmpty = true},
        {.name = "absent date reads 0",
         .answer = Variant(),
         .wanted = VT_DATE,
         .text = {},
         .number = -5,
         .date = 0.0,
         .objectEmpty = true},
        {.name = "integer as text",
         .answer = Variant::FromInt(42),
         .wanted = VT_BSTR,
         .text = QStringLiteral("42"),
         .number = -5,
         .date = 0,
         .objectEmpty = true},
        {.name = "text as integer",
         .answer = Variant::FromText(QStringLiteral(" 17 ")),
         .wanted = VT_I4,
         .text = {},
         .number = 17,
         .date = 0,
         .objectEmpty = true},
        {.name = "null object empties the driver",
         .answer = Variant::FromObject(nullptr),
         .wanted = VT_DISPATCH,
         .text = {},
         .number = -5,
         .date = 0,
         .objectEmpty = true},
        {.name = "object handed over",
         .answer = Variant::FromObject(std::make_shared<Scripted>([] { return Variant(); })),
         .wanted = VT_DISPATCH,
         .text = {},
         .number = -5,
         .date = 0,
         .objectEmpty = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda captures c by reference. That is sound because driver is destroyed before the
        // next iteration moves c on.
        COleDispatchDriver driver(std::make_shared<Scripted>([&] { return c.answer; }));
        QString text;
        // -5 is a start value that no integer case expects, so the "absent integer reads 0" case
        // shows that the read wrote 0 and did not just leave the value alone.
        int number = -5;
        DATE date = 0;
        // Starting non-empty lets the "null object" case show that a null answer empties the
        // driver, while the "object handed over" case leaves it holding an object.
        COleDispatchDriver object(std::make_shared<Scripted>([] { return Variant(); }));
        // The wanted type decides which local receives the result. A type with no branch here
        // fails the test rather than passing silently.
        switch (c.wanted) {
        case VT_BSTR:
            driver.GetProperty(1, VT_BSTR, &text);
            EXPECT_EQ(text, c.text);
            break;
        case VT_I4:
            driver.GetProperty(1, VT_I4, &number);
            EXPECT_EQ(number, c.number);
            break;
        case VT_BOOL:
            // The bool cases read through VT_BOOL into the same int as VT_I4, so 1 and 0 are
            // checked as plain integers.
            driver.GetProperty(1, VT_BOOL, &number);
            EXPECT_EQ(number, c.number);
            break;
        case VT_DATE:
            driver.GetProperty(1, VT_DATE, &date);
            EXPECT_EQ(date, c.date);
            break;
        case VT_DISPATCH:
            driver.GetProperty(1, VT_DISPATCH, &object);
            EXPECT_EQ(object.IsEmpty(), c.objectEmpty);
            break;
        default:
            FAIL();
        }
    }
}

TEST(BindingRules, FailuresAndDescriptions)
{
    // 600 characters is more than the 500 given to GetErrorMessage, so this description comes back
    // as 499 characters.
    const QString longText(600, QLatin1Char('d'));
    struct Case {
        const char* name;
        std::function<Variant()> answer;
        VARTYPE wanted;
        bool dispatchException;
        SCODE code;
        QString message;  // as GetErrorMessage gives it into 500 characters
    };
    // In these cases, only a DispatchFailure that carries a description becomes a
    // COleDispatchException, with E_FAIL and the bare description. A failure with only a code, any
    // other exception and a failed conversion become a COleException, whose message is the system
    // text of its code ending in "\r\n".
    const Case cases[] = {
        {.name = "library description",
         .answer = []() -> Variant { throw DispatchFailure(QStringLiteral("No such item.")); },
         .wanted = VT_EMPTY,
         .dispatchException = true,
         .code = E_FAIL,
         .message = QStringLiteral("No such item.")},
        {.name = "description cut to 499",
         .answer = [&]() -> Variant { throw DispatchFailure(longText); },
         .wanted = VT_EMPTY,
         .dispatchException = true,
         .code = E_FAIL,
         .message = QString(499, QLatin1Char('d'))},
        {.name = "code only",
         .answer = []() -> Variant { throw DispatchFailure(DISP_E_MEMBERNOTFOUND); },
         .wanted = VT_EMPTY,
         .dispatchException = false,
         .code = DISP_E_MEMBERNOTFOUND,
         .message = QStringLiteral("Member not found.\r\n")},
        {.name = "any other exception",
         .answer = []() -> Variant { throw std::runtime_error("boom"); },
         .wanted = VT_EMPTY,
         .dispatchException = false,
         .code = E_FAIL,
         .message = QStringLiteral("Unspecified error\r\n")},
        {.name = "object where text is wanted",
         .answer = [] { return Variant::FromObject(std::make_shared<Scripted>([] { return Variant(); })); },
         .wanted = VT_BSTR,
         .dispatchException = false,
         .code = DISP_E_TYPEMISMATCH,
         .message = QStringLiteral("Type mismatch.\r\n")},
        {.name = "text that is no number",
         .answer = [] { return Variant::FromText(QStringLiteral("x")); },
         .wanted = VT_I4,
         .dispatchException = false,
         .code = DISP_E_TYPEMISMATCH,
         .message = QStringLiteral("Type mismatch.\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COleDispatchDriver driver(std::make_shared<Scripted>(c.answer));
        QString text;
        int number = 0;
        // result points at text when text is wanted and at number otherwise. For VT_EMPTY a null
        // pointer goes to InvokeHelper instead, because no result is wanted.
        void* result = c.wanted == VT_BSTR ? static_cast<void*>(&text) : static_cast<void*>(&number);
        try {
            driver.InvokeHelper(3, DISPATCH_METHOD, c.wanted, c.wanted == VT_EMPTY ? nullptr : result);
            // This line is reached only when InvokeHelper returned normally, which no case here
            // allows.
            ADD_FAILURE() << "no exception";
        } catch (const COleDispatchException& e) {
            EXPECT_TRUE(c.dispatchException);
            EXPECT_EQ(e.m_scError, c.code);
            QString message;
            e.GetErrorMessage(&message, 500);
            EXPECT_EQ(message, c.message);
        } catch (const COleException& e) {
            EXPECT_FALSE(c.dispatchException);
            EXPECT_EQ(e.m_sc, c.code);
            QString message;
            e.GetErrorMessage(&message, 500);
            EXPECT_EQ(message, c.message);
        }
    }
}

TEST(BindingRules, ArgumentsKindAndPropertyWrite)
{
    auto object = std::make_shared<Scripted>([] { return Variant(); });
    COleDispatchDriver driver(object);
    // The arguments reach Invoke in the order given, along with dispid 4 and the method kind.
    driver.InvokeHelper(4, DISPATCH_METHOD, VT_EMPTY, nullptr,
                        {Variant::FromText(QStringLiteral("name")), Variant::FromInt(1)});
    EXPECT_EQ(object->lastDispid, 4);
    EXPECT_EQ(object->lastKind, DISPATCH_METHOD);
    // ASSERT stops the test here if the count is wrong, so indexing lastArgs[0] below stays in
    // range.
    ASSERT_EQ(object->lastArgs.size(), 2u);
    EXPECT_EQ(object->lastArgs[0], Variant::FromText(QStringLiteral("name")));
    // SetProperty sends the put kind with the new value as its one and only argument.
    driver.SetProperty(0x6002002B, Variant::FromInt(0));
    EXPECT_EQ(object->lastKind, DISPATCH_PROPERTYPUT);
    EXPECT_EQ(object->lastArgs, std::vector<Variant>{Variant::FromInt(0)});
    // Copies share the object; releasing one keeps it for the other.
    COleDispatchDriver copy = driver;
    driver.ReleaseDispatch();
    EXPECT_EQ(copy.Object(), object);
}

TEST(BindingRules, CreationByProgId)
{
    DispatchFactory factory;
    COleDispatchDriver driver(std::make_shared<Scripted>([] { return Variant(); }));
    COleException error;
    // A ProgID that no creator is registered under gives 0 and REGDB_E_CLASSNOTREG. The driver
    // held an object before, so a failed creation also drops it.
    EXPECT_EQ(driver.CreateDispatch(factory, QStringLiteral("No.SuchObject"), &error), 0);
    EXPECT_TRUE(driver.IsEmpty());
    EXPECT_EQ(error.m_sc, REGDB_E_CLASSNOTREG);

    // A creator that throws does not let its exception out of CreateDispatch: the call gives 0 and
    // the error records E_FAIL.
    factory.Register(QStringLiteral("Test.Throwing"), []() -> DispPtr { throw std::runtime_error("cannot start"); });
    EXPECT_NO_THROW(EXPECT_EQ(driver.CreateDispatch(factory, QStringLiteral("Test.Throwing"), &error), 0));
    EXPECT_EQ(error.m_sc, E_FAIL);

    factory.Register(QStringLiteral("Test.Object"),
                     [] { return std::make_shared<Scripted>([] { return Variant::FromInt(5); }); });
    // The ProgID was registered as "Test.Object" and is asked for in lower case, so the lookup
    // ignores case. The error pointer may be left out.
    EXPECT_EQ(driver.CreateDispatch(factory, QStringLiteral("test.object")), 1);
    int value = 0;
    // Reading 5 shows that the driver now talks to the object the registered creator made.
    driver.GetProperty(1, VT_I4, &value);
    EXPECT_EQ(value, 5);

    // Another factory in the same process knows nothing of this one's objects.
    DispatchFactory other;
    // A temporary driver is enough here, since only the return value and the error code are
    // checked.
    EXPECT_EQ(COleDispatchDriver().CreateDispatch(other, QStringLiteral("Test.Object"), &error), 0);
    EXPECT_EQ(error.m_sc, REGDB_E_CLASSNOTREG);
}

// The typed reads and calls: each gives its result as a value, by the same rules as InvokeHelper
// with a result pointer (kind, arguments, conversions, failures), and an empty driver makes no
// call and gives the empty value.
TEST(BindingRules, TypedReadsAndCalls)
{
    // held is compared by identity, so GetObject and CallObject can be shown to return the very
    // object the answer gave.
    const DispPtr held = std::make_shared<Scripted>([] { return Variant(); });
    const std::vector<Variant> args = {Variant::FromText(QStringLiteral("id")), Variant::FromInt(16)};
    // What one member gave, as text: "" for none, the object's address for an object.
    using Read = std::function<QString(COleDispatchDriver&)>;
    // objectText turns a driver into "none", "held" or "other" by comparing its Object() with
    // held, so object results can be checked as text like the others.
    auto objectText = [held](const COleDispatchDriver& d) {
        return d.IsEmpty()          ? QStringLiteral("none")
               : d.Object() == held ? QStringLiteral("held")
                                    : QStringLiteral("other");
    };
    struct Case {
        const char* name;
        Variant answer;
        Read read;
        WORD kind;
        bool withArgs;
        QString expected;   // what the member gives
        QString fromEmpty;  // what it gives on an empty driver
    };
    // GetBool turns -1 into 1, and CallInt turns true into 1. Call discards its result, so its
    // expected text is empty. On an empty driver, text reads give a null QString, number reads "0"
    // and object reads "none".
    const Case cases[] = {
        {"GetText", Variant::FromText(QStringLiteral("Über 📎")), [](auto& d) { return d.GetText(0); },
         DISPATCH_PROPERTYGET, false, QStringLiteral("Über 📎"), QString()},
        {"GetText of an integer", Variant::FromInt(42), [](auto& d) { return d.GetText(0); }, DISPATCH_PROPERTYGET,
         false, QStringLiteral("42"), QString()},
        {"GetInt", Variant::FromText(QStringLiteral(" 17 ")), [](auto& d) { return QString::number(d.GetInt(1)); },
         DISPATCH_PROPERTYGET, false, QStringLiteral("17"), QStringLiteral("0")},
        {"GetBool is exactly 1", Variant::FromInt(-1), [](auto& d) { return QString::number(d.GetBool(2)); },
         DISPATCH_PROPERTYGET, false, QStringLiteral("1"), QStringLiteral("0")},
        {"GetDate", Variant::FromDate(45000.5), [](auto& d) { return QString::number(d.GetDate(3)); },
         DISPATCH_PROPERTYGET, false, QStringLiteral("45000.5"), QStringLiteral("0")},
        {"GetObject", Variant::FromObject(held), [&](auto& d) { return objectText(d.GetObject(4)); },
         DISPATCH_PROPERTYGET, false, QStringLiteral("held"), QStringLiteral("none")},
        {"GetObject of none", Variant(), [&](auto& d) { return objectText(d.GetObject(4)); }, DISPATCH_PROPERTYGET,
         false, QStringLiteral("none"), QStringLiteral("none")},
        {"Call", Variant::FromText(QStringLiteral("ignored")),
         [&](auto& d) {
             d.Call(5, args);
             return QString();
         },
         DISPATCH_METHOD, true, QString(), QString()},
        {"CallText", Variant::FromText(QStringLiteral("name")), [&](auto& d) { return d.CallText(6, args); },
         DISPATCH_METHOD, true, QStringLiteral("name"), QString()},
        {"CallInt", Variant::FromBool(true), [&](auto& d) { return QString::number(d.CallInt(7, args)); },
         DISPATCH_METHOD, true, QStringLiteral("1"), QStringLiteral("0")},
        {"CallObject", Variant::FromObject(held), [&](auto& d) { return objectText(d.CallObject(8, args)); },
         DISPATCH_METHOD, true, QStringLiteral("held"), QStringLiteral("none")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object for each case starts calls at 0, so the count below covers only this
        // case's read.
        auto scripted = std::make_shared<Scripted>([&] { return c.answer; });
        COleDispatchDriver driver(scripted);
        EXPECT_EQ(c.read(driver), c.expected);
        EXPECT_EQ(scripted->calls, 1);
        EXPECT_EQ(scripted->lastKind, c.kind);
        // Property reads send no arguments, while the Call members pass args exactly as given.
        EXPECT_EQ(scripted->lastArgs, c.withArgs ? args : std::vector<Variant>{});
        COleDispatchDriver empty;
        // The empty driver holds no object, so this read reaches no Scripted and must give
        // fromEmpty without throwing.
        EXPECT_EQ(c.read(empty), c.fromEmpty);
    }
}

TEST(BindingRules, TypedReadsRaiseAsInvokeHelper)
{
    struct Case {
        const char* name;
        std::function<Variant()> answer;
        std::function<void(COleDispatchDriver&)> read;
        bool dispatchException;
        SCODE code;
    };
    // Each typed member raises as InvokeHelper does. Text that cannot be read as a date or as an
    // object is a type mismatch, like an object where text is wanted.
    const Case cases[] = {
        {"library description", []() -> Variant { throw DispatchFailure(QStringLiteral("No such item.")); },
         [](auto& d) { d.GetText(0); }, true, E_FAIL},
        {"code only", []() -> Variant { throw DispatchFailure(DISP_E_MEMBERNOTFOUND); },
         [](auto& d) { d.CallObject(1); }, false, DISP_E_MEMBERNOTFOUND},
        {"any other exception", []() -> Variant { throw std::runtime_error("boom"); }, [](auto& d) { d.Call(2); },
         false, E_FAIL},
        {"object where text is wanted",
         [] { return Variant::FromObject(std::make_shared<Scripted>([] { return Variant(); })); },
         [](auto& d) { d.GetText(3); }, false, DISP_E_TYPEMISMATCH},
        {"text that is no number", [] { return Variant::FromText(QStringLiteral("x")); }, [](auto& d) { d.GetInt(4); },
         false, DISP_E_TYPEMISMATCH},
        {"text where a date is wanted", [] { return Variant::FromText(QStringLiteral("today")); },
         [](auto& d) { d.GetDate(5); }, false, DISP_E_TYPEMISMATCH},
        {"text where an object is wanted", [] { return Variant::FromText(QStringLiteral("x")); },
         [](auto& d) { d.GetObject(6); }, false, DISP_E_TYPEMISMATCH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COleDispatchDriver driver(std::make_shared<Scripted>(c.answer));
        try {
            c.read(driver);
            // This line is reached only when the read returned instead of throwing.
            ADD_FAILURE() << "no exception";
        } catch (const COleDispatchException& e) {
            EXPECT_TRUE(c.dispatchException);
            EXPECT_EQ(e.m_scError, c.code);
        } catch (const COleException& e) {
            EXPECT_FALSE(c.dispatchException);
            EXPECT_EQ(e.m_sc, c.code);
        }
    }
}
