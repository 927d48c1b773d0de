#pragma once
// The plain types and numbers of late-bound calls: call kinds, value types and failure codes,
// with the values the mail library's callers were written against.
#include <cstdint>

using DISPID = std::int32_t;
using WORD = std::uint16_t;
using VARTYPE = std::uint16_t;
using SCODE = std::int32_t;
using BOOL = int;
// An automation date: days since 30 December 1899, the time of day as the fraction.
using DATE = double;

// Call kinds.
constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;

// Value types of arguments and results.
constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_DATE = 7;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_DISPATCH = 9;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_VARIANT = 12;

// Failure codes.
constexpr SCODE S_OK = 0;
constexpr SCODE E_FAIL = static_cast<SCODE>(0x80004005u);
constexpr SCODE E_INVALIDARG = static_cast<SCODE>(0x80070057u);
constexpr SCODE E_NOTIMPL = static_cast<SCODE>(0x80004001u);
constexpr SCODE DISP_E_MEMBERNOTFOUND = static_cast<SCODE>(0x80020003u);
constexpr SCODE DISP_E_TYPEMISMATCH = static_cast<SCODE>(0x80020005u);
constexpr SCODE DISP_E_EXCEPTION = static_cast<SCODE>(0x80020009u);
constexpr SCODE DISP_E_BADPARAMCOUNT = static_cast<SCODE>(0x8002000Eu);
constexpr SCODE REGDB_E_CLASSNOTREG = static_cast<SCODE>(0x80040154u);
