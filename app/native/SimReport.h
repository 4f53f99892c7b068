#pragma once

#include <string>

#include "engine/Json.h"

namespace app {

/// Where the report page's template is: $TAMBER_REPORT_TEMPLATE, else the source tree's
/// report/dist/report.html when it exists, else ../share/tamber/report.html next to the program.
std::string ReportTemplatePath(const std::string& executablePath);
/// The template's text; throws std::runtime_error saying how to build it when it is missing.
std::string ReadReportTemplate(const std::string& executablePath);

/// JSON text made safe inside a script element: every "<", ">" and "&" written as a \u escape,
/// so neither "</script" nor "<!--" can appear. `<`, `>` and `&` occur in JSON only inside strings.
std::string EscapeForScript(const std::string& json);

/// The report page: the template with the simulation's data in place of its placeholder. The
/// page needs nothing else: its script and the charting library are inside it.
std::string SimReport(const std::string& reportTemplate, const engine::json::Value& data);

}  // namespace app
