/*
 * Asks the package index for the project's metadata document and logs a notice when it names a
 * newer version. print_update_information builds the address with update_metadata_url and
 * downloads it with fetch_document under a two-second limit. It then picks a version with
 * latest_version_from_metadata and compares it through new_version_available. Every failure other
 * than Ctrl+C ends quietly. The document is parsed into an order-keeping JSON value, so
 * newest_release sees the releases in the index's order.
 */
#include "web/update_check.hpp"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "domain/errors.hpp"
#include "service/io/interrupt.hpp"
#include "service/status/logger.hpp"
#include "web/curl_handle.hpp"
#include "web/version_compare.hpp"

#ifndef VELMORA_UPDATE_URL_DEFAULT
#define VELMORA_UPDATE_URL_DEFAULT "https://pypi.org/pypi/{package}/json"
#endif

namespace velmora {

namespace {

// Stands for an unknown version on every path below that cannot read the document.
constexpr std::string_view NO_VERSION = "0.0.0";
// A release without files gets this time, so it ranks below any release that has an upload time.
constexpr std::string_view EPOCH_UPLOAD_TIME = "1970-01-01T00:00:00";
// Two seconds for the whole request: without network the check costs no more than that.
constexpr TransferLimits UPDATE_LIMITS{2000, 0, 2000};
// The index's documents are a few hundred kilobytes; anything far larger is not one of them.
constexpr std::size_t MAX_DOCUMENT_SIZE = 32u << 20;

// The key order of "releases" matters (ties keep the index's order), so the order is kept.
using Json = nlohmann::ordered_json;

std::optional<Json> parse(std::string_view document) {
    // With exceptions off, malformed input yields a discarded value instead of throwing.
    Json doc = Json::parse(document.begin(), document.end(), nullptr, false);
    if (doc.is_discarded()) return std::nullopt;
    return doc;
}

std::string stable_version(const Json& doc) {
    if (!doc.is_object()) return std::string(NO_VERSION);
    auto info = doc.find("info");
    if (info == doc.end() || !info->is_object()) return std::string(NO_VERSION);
    auto version = info->find("version");
    if (version == info->end() || !version->is_string()) return std::string(NO_VERSION);
    return version->get<std::string>();
}

// The release whose first uploaded file is the newest; a release without files counts as
// uploaded at the epoch. Any malformed entry makes the answer unknown.
std::string newest_release(const Json& doc) {
    if (!doc.is_object()) return std::string(NO_VERSION);
    auto releases = doc.find("releases");
    if (releases == doc.end() || !releases->is_object() || releases->empty()) {
        return std::string(NO_VERSION);
    }
    std::string best_version;
    std::string best_time;
    bool first = true;
    for (auto it = releases->begin(); it != releases->end(); ++it) {
        const Json& files = it.value();
        if (!files.is_array()) return std::string(NO_VERSION);
        std::string time(EPOCH_UPLOAD_TIME);
        if (!files.empty()) {
            const Json& file = files.front();
            if (!file.is_object()) return std::string(NO_VERSION);
            auto upload = file.find("upload_time");
            if (upload == file.end() || !upload->is_string()) return std::string(NO_VERSION);
            time = upload->get<std::string>();
        }
        // Upload times in one fixed-width form compare as strings in time order. The strict ">"
        // keeps the earlier key on a tie: two releases uploaded at the same time leave the first
        // one in the document.
        if (first || time > best_time) {
            best_version = it.key();
            best_time = std::move(time);
            first = false;
        }
    }
    return best_version;
}

std::optional<std::string> fetch_document(const std::string& url) {
    std::string body;
    CurlHandle handle;
    TransferResult result = handle.get(url, UPDATE_LIMITS, [&body](std::string_view piece) {
        // The check runs before append, so the body never grows past 32 MiB. A refusal makes get
        // return SINK_STOPPED, and the fetch gives nothing.
        if (body.size() + piece.size() > MAX_DOCUMENT_SIZE) return false;
        body.append(piece);
        return true;
    });
    if (result == TransferResult::INTERRUPTED) {
        // If check_interrupt returns without throwing, KeyboardInterrupt is thrown anyway, so
        // Ctrl+C never turns into a silent failure.
        check_interrupt();
        throw KeyboardInterrupt();
    }
    if (result != TransferResult::OK) return std::nullopt;
    return body;
}

std::string upgrade_command(std::string_view package) {
    return "python3 -m pip install --upgrade " + std::string(package);
}

}  // namespace

std::optional<std::string> update_metadata_url(std::string_view package) {
    std::string url = VELMORA_UPDATE_URL_DEFAULT;
    // Only a set variable overrides the default; an unset one keeps the build-time address.
    if (const char* value = std::getenv(std::string(UPDATE_URL_ENV).c_str())) {
        url = value;
        if (url.empty() || url == "off") return std::nullopt;
    }
    std::size_t at = url.find("{package}");
    // 9 is the length of "{package}"; only its first occurrence is replaced.
    if (at != std::string::npos) url.replace(at, 9, package);
    return url;
}

std::string latest_version_from_metadata(std::string_view document, std::string_view current) {
    std::optional<Json> doc = parse(document);
    if (!doc) return std::string(NO_VERSION);
    std::string latest = stable_version(*doc);
    // Example: current "1.2.0", info.version "1.2.0", and the latest upload belongs to "1.3.0rc1",
    // so latest becomes "1.3.0rc1". A malformed releases object gives NO_VERSION and leaves
    // "1.2.0".
    if (latest == current) {
        // The newest stable release is the running one; a later pre-release may exist.
        std::string newest = newest_release(*doc);
        if (newest != NO_VERSION && newest != latest) latest = newest;
    }
    return latest;
}

void print_update_information(std::string_view package, std::string_view current_version) {
    std::string latest;
    int status = STATUS_UP_TO_DATE;
    try {
        std::optional<std::string> url = update_metadata_url(package);
        if (!url) return;
        std::optional<std::string> document = fetch_document(*url);
        latest = document ? latest_version_from_metadata(*document, current_version)
                          : std::string(NO_VERSION);
        status = new_version_available(current_version, latest);
    } catch (const KeyboardInterrupt&) {
        throw;
    } catch (const std::exception&) {
        return;  // the check never disturbs the help or version text it follows
    }
    if (status == STATUS_UP_TO_DATE) return;

    std::string name(package);
    if (status == STATUS_STABLE_RELEASE_AVAILABLE ||
        status == STATUS_UNSAFE_STABLE_RELEASE_AVAILABLE) {
        logger.warning("A new stable release of " + name + " is available: v" + latest);
        logger.warning("To update, run:");
        logger.warning(upgrade_command(package));
    } else {
        logger.info("A new pre-release of " + name + " is available: v" + latest);
    }
    // Negative statuses add the compatibility warning on top of the notice above.
    if (status < 0) {
        logger.critical(
            "Warning: Due to the drastic version increase, backwards compatibility is no longer "
            "guaranteed!");
        logger.critical("You may experience fundamental differences.");
    }
    logger.info("Take a look at the changelog here:");
    logger.info(CHANGELOG_URL);
}

}  // namespace velmora
