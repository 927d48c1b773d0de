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
    explicit Scripted(std::function<Variant()> answer) : m_answer(std::move(answer)) {}
    Variant Invoke(DISPID dispid, WORD kind, const std::vector<Variant>& args) override
    {
        lastDispid = dispid;
        lastKind = kind;
        lastArgs = args;
        ++calls;
        return m_answer();
    }
    DISPID lastDispid = -1;
    WORD lastKind = 0;
    std::vector<Variant> lastArgs;
    int calls = 0;

private:
    std::function<Variant()> m_answer;
};

}  // namespace

TEST(BindingRules, EmptyDriverKeepsPresetResults)
{
    COleDispatchDriver empty;
    QString text = QStringLiteral("preset");
    int number = 7;
    BOOL flag = 1;
    DATE date = 2.5;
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
    struct Case {
        const char* name;
        Variant answer;
        VARTYPE wanted;
        QString text;
        int number;
        double date;
        bool objectEmpty;
    };
    const Case cases[] = {
        {.name = "true is exactly 1", .answer = Variant::FromBool(true), .wanted = VT_BOOL, .text = {},
         .number = 1, .date = 0, .objectEmpty = true},
        {.name = "false is 0", .answer = Variant::FromBool(false), .wanted = VT_BOOL, .text = {},
         .number = 0, .date = 0, .objectEmpty = true},
        {.name = "absent text reads empty", .answer = Variant(), .wanted = VT_BSTR, .text = QStringLiteral(""),
         .number = -5, .date = 0, .objectEmpty = true},
        {.name = "absent integer reads 0", .answer = Variant(), .wanted = VT_I4, .text = {}, .number = 0,
         .date = 0, .objectEmpty = true},
        {.name = "absent date reads 0", .answer = Variant(), .wanted = VT_DATE, .text = {}, .number = -5,
         .date = 0.0, .objectEmpty = true},
        {.name = "integer as text", .answer = Variant::FromInt(42), .wanted = VT_BSTR,
         .text = QStringLiteral("42"), .number = -5, .date = 0, .objectEmpty = true},
        {.name = "text as integer", .answer = Variant::FromText(QStringLiteral(" 17 ")), .wanted = VT_I4,
         .text = {}, .number = 17, .date = 0, .objectEmpty = true},
        {.name = "null object empties the driver", .answer = Variant::FromObject(nullptr),
         .wanted = VT_DISPATCH, .text = {}, .number = -5, .date = 0, .objectEmpty = true},
        {.name = "object handed over", .answer = Variant::FromObject(std::make_shared<Scripted>([] { return Variant(); })),
         .wanted = VT_DISPATCH, .text = {}, .number = -5, .date = 0, .objectEmpty = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COleDispatchDriver driver(std::make_shared<Scripted>([&] { return c.answer; }));
        QString text;
        int number = -5;
        DATE date = 0;
        COleDispatchDriver object(std::make_shared<Scripted>([] { return Variant(); }));
        switch (c.wanted) {
        case VT_BSTR: driver.GetProperty(1, VT_BSTR, &text); EXPECT_EQ(text, c.text); break;
        case VT_I4: driver.GetProperty(1, VT_I4, &number); EXPECT_EQ(number, c.number); break;
        case VT_BOOL: driver.GetProperty(1, VT_BOOL, &number); EXPECT_EQ(number, c.number); break;
        case VT_DATE: driver.GetProperty(1, VT_DATE, &date); EXPECT_EQ(date, c.date); break;
        case VT_DISPATCH:
            driver.GetProperty(1, VT_DISPATCH, &object);
            EXPECT_EQ(object.IsEmpty(), c.objectEmpty);
            break;
        default: FAIL();
        }
    }
}

TEST(BindingRules, FailuresAndDescriptions)
{
    const QString longText(600, QLatin1Char('d'));
    struct Case {
        const char* name;
        std::function<Variant()> answer;
        VARTYPE wanted;
        bool dispatchException;
        SCODE code;
        QString message;  // as GetErrorMessage gives it into 500 characters
    };
    const Case cases[] = {
        {.name = "library description", .answer = []() -> Variant { throw DispatchFailure(QStringLiteral("No such item.")); },
         .wanted = VT_EMPTY, .dispatchException = true, .code = E_FAIL, .message = QStringLiteral("No such item.")},
        {.name = "description cut to 499", .answer = [&]() -> Variant { throw DispatchFailure(longText); },
         .wanted = VT_EMPTY, .dispatchException = true, .code = E_FAIL, .message = QString(499, QLatin1Char('d'))},
        {.name = "code only", .answer = []() -> Variant { throw DispatchFailure(DISP_E_MEMBERNOTFOUND); },
         .wanted = VT_EMPTY, .dispatchException = false, .code = DISP_E_MEMBERNOTFOUND,
         .message = QStringLiteral("Member not found.\r\n")},
        {.name = "any other exception", .answer = []() -> Variant { throw std::runtime_error("boom"); },
         .wanted = VT_EMPTY, .dispatchException = false, .code = E_FAIL, .message = QStringLiteral("Unspecified error\r\n")},
        {.name = "object where text is wanted",
         .answer = [] { return Variant::FromObject(std::make_shared<Scripted>([] { return Variant(); })); },
         .wanted = VT_BSTR, .dispatchException = false, .code = DISP_E_TYPEMISMATCH,
         .message = QStringLiteral("Type mismatch.\r\n")},
        {.name = "text that is no number", .answer = [] { return Variant::FromText(QStringLiteral("x")); },
         .wanted = VT_I4, .dispatchException = false, .code = DISP_E_TYPEMISMATCH,
         .message = QStringLiteral("Type mismatch.\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COleDispatchDriver driver(std::make_shared<Scripted>(c.answer));
        QString text;
        int number = 0;
        void* result = c.wanted == VT_BSTR ? static_cast<void*>(&text) : static_cast<void*>(&number);
        try {
            driver.InvokeHelper(3, DISPATCH_METHOD, c.wanted, c.wanted == VT_EMPTY ? nullptr : result);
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
    driver.InvokeHelper(4, DISPATCH_METHOD, VT_EMPTY, nullptr,
                        {Variant::FromText(QStringLiteral("name")), Variant::FromInt(1)});
    EXPECT_EQ(object->lastDispid, 4);
    EXPECT_EQ(object->lastKind, DISPATCH_METHOD);
    ASSERT_EQ(object->lastArgs.size(), 2u);
    EXPECT_EQ(object->lastArgs[0], Variant::FromText(QStringLiteral("name")));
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
    COleDispatchDriver driver(std::make_shared<Scripted>([] { return Variant(); }));
    COleException error;
    EXPECT_EQ(driver.CreateDispatch(QStringLiteral("No.SuchObject"), &error), 0);
    EXPECT_TRUE(driver.IsEmpty());
    EXPECT_EQ(error.m_sc, REGDB_E_CLASSNOTREG);

    DispatchFactory::Register(QStringLiteral("Test.Throwing"), []() -> DispPtr {
        throw std::runtime_error("cannot start");
    });
    EXPECT_NO_THROW(EXPECT_EQ(driver.CreateDispatch(QStringLiteral("Test.Throwing"), &error), 0));
    EXPECT_EQ(error.m_sc, E_FAIL);

    DispatchFactory::Register(QStringLiteral("Test.Object"),
                              [] { return std::make_shared<Scripted>([] { return Variant::FromInt(5); }); });
    EXPECT_EQ(driver.CreateDispatch(QStringLiteral("test.object")), 1);
    int value = 0;
    driver.GetProperty(1, VT_I4, &value);
    EXPECT_EQ(value, 5);
    DispatchFactory::Register(QStringLiteral("Test.Object"), {});
    DispatchFactory::Register(QStringLiteral("Test.Throwing"), {});
}
