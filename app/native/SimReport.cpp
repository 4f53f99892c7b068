#include "app/native/SimReport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace app {

namespace fs = std::filesystem;

namespace {

/// The template's stand-in for the data, inside <script type="application/json">.
constexpr const char* kPlaceholder = "\"__TAMBER_SIM_DATA__\"";

}  // namespace

std::string ReportTemplatePath(const std::string& executablePath) {
    // An empty variable counts as unset. A set one is returned without a look at the disk, so a
    // wrong path shows up in ReadReportTemplate.
    if (const char* env = std::getenv("TAMBER_REPORT_TEMPLATE"); env && *env) return env;
#ifdef TAMBER_SOURCE_DIR
    fs::path source = fs::path(TAMBER_SOURCE_DIR) / "report" / "dist" / "report.html";
    if (fs::exists(source)) return source.string();
#endif
    std::error_code error;
    // /opt/bin/tamber leads to /opt/share/tamber/report.html.
    fs::path program = fs::absolute(executablePath.empty() ? "tamber" : executablePath, error);
    return (program.parent_path() / ".." / "share" / "tamber" / "report.html").lexically_normal().string();
}

std::string ReadReportTemplate(const std::string& executablePath) {
    std::string path = ReportTemplatePath(executablePath);
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("the report page template " + path + " is missing (make report builds it)");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // SimReport returns the page unchanged when the placeholder is absent, so its absence has to
    // be caught here.
    if (text.find(kPlaceholder) == std::string::npos)
        throw std::runtime_error("the report page template " + path + " has no place for the data");
    return text;
}

std::string EscapeForScript(const std::string& json) {
    // A script element ends at "</script", and after "<!--" a "<script" keeps it open past its
    // end tag. A JSON string reads "\u003c" as "<", so with "<" and ">" (and "&", for good
    // measure) written that way neither sequence can form.
    std::string safe;
    safe.reserve(json.size());
    for (char c : json) {
        if (c == '<')
            safe += "\\u003c";
        else if (c == '>')
            safe += "\\u003e";
        else if (c == '&')
            safe += "\\u0026";
        else
            safe += c;
    }
    return safe;
}

std::string SimReport(const std::string& reportTemplate, const engine::json::Value& data) {
    std::string safe = EscapeForScript(engine::json::Dump(data));
    std::string page = reportTemplate;
    size_t at = page.find(kPlaceholder);
    if (at != std::string::npos) page.replace(at, std::string(kPlaceholder).size(), safe);
    return page;
}

}  // namespace app
