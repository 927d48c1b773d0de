/*
 * Defines the shared conversion settings record, which stays empty until a run creates it.
 */
#include "pdfprinter/ConversionSettings.h"

std::unique_ptr<ConversionSettings> g_ConversionSettings;
