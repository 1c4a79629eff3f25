// random_host_checks.cpp - guard areas, domains, image sizes and the log's line numbers.
#include "tests/fuzz/random_host_checks.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace randomhost {

namespace {

// Distinct texts under one line number that make it one site logging for others.
constexpr size_t kSitesOnOneLine = 4;

}  // namespace

bool GuardedBuffer::GuardUntouched() const { return Untouched(size_, bytes_.size()); }

// The range is half-open and must lie within the buffer and its guard, with `from` no greater than
// `to`; an empty range counts as untouched. A byte overwritten with kHostFill itself cannot be
// told from one left alone.
bool GuardedBuffer::Untouched(size_t from, size_t to) const {
    return std::all_of(bytes_.begin() + static_cast<std::ptrdiff_t>(from),
                       bytes_.begin() + static_cast<std::ptrdiff_t>(to), [](uint8_t b) { return b == kHostFill; });
}

bool GuardedBuffer::WrittenUpTo(size_t from, size_t to) const {
    if (to <= from) return true;
    // Only the last 64 bytes decide: [100, 400) is judged by bytes 336 to 399, [100, 130) by 100
    // to 129. The comparison with 64 keeps the unsigned subtraction from wrapping. One changed
    // byte is enough, since image data may contain the fill value too.
    return !Untouched(std::max(from, to >= 64 ? to - 64 : 0), to);
}

// Keep in step with HostImageBytes: a type added here alone would pass as known and still be given
// 0 bytes.
bool KnownImageType(uint32_t type) {
    switch (type) {
        case kHostImageMono8:
        case kHostImageRgbPlanes:
        case kHostImageMono16:
        case kHostImageMono10:
        case kHostImageMono12:
        case kHostImageMono14:
        case kHostImageMono12Packed: return true;
        default: return false;
    }
}

uint64_t HostImageBytes(const ImageAttributes& attributes) {
    const uint64_t pixels = uint64_t{attributes.width} * attributes.height;
    switch (attributes.imageType) {
        case kHostImageMono8: return pixels;
        case kHostImageRgbPlanes: return 3 * pixels;
        // Packed pixels share bytes, so the bit count is rounded up: 3 pixels are 36 bits, and (36
        // + 7) / 8 gives 5 bytes.
        case kHostImageMono12Packed: return (pixels * 12 + 7) / 8;
        case kHostImageMono16:
        case kHostImageMono10:
        case kHostImageMono12:
        case kHostImageMono14: return 2 * pixels;
        default: return 0;
    }
}

std::string AttributesProblem(const ImageAttributes& a) {
    std::ostringstream out;
    if (!KnownImageType(a.imageType)) out << "image type " << a.imageType << " outside the host's codes; ";
    if (a.lineLength != a.width) out << "lineLength " << a.lineLength << " differs from width " << a.width << "; ";
    if (a.rectX != 0 || a.rectY != 0 || a.rectWidth != a.width || a.rectHeight != a.height)
        out << "rectangle " << a.rectX << "," << a.rectY << "," << a.rectWidth << "," << a.rectHeight << "; ";
    // The product is formed in 64 bits, because 65536 x 65536 would wrap to 0 in 32. An image of
    // exactly 2^28 pixels still passes.
    if (uint64_t{a.width} * a.height > (uint64_t{1} << 28)) out << "image of " << a.width << " x " << a.height << "; ";
    return out.str();
}

std::string ImageProblem(const GuardedBuffer& image, const ImageAttributes& a) {
    // The size comes from the buffer, not from the attributes, so the buffer must have been
    // allocated for these same attributes.
    const size_t bytes = image.size();
    if (a.imageType != kHostImageRgbPlanes) {
        if (!image.WrittenUpTo(0, bytes)) return "the end of the mono image was not written";
        return "";
    }
    // The planes follow one another: 640 x 480 gives 921600 bytes and planes of 307200, green
    // starting at byte 307200. Each plane's end is looked at, since the buffer's end would vouch
    // for blue only.
    const size_t plane = bytes / 3;
    static const char* const names[] = {"red", "green", "blue"};
    for (size_t p = 0; p < 3; ++p)
        if (!image.WrittenUpTo(p * plane, (p + 1) * plane))
            return std::string("the ") + names[p] + " plane was not written, yet the status says the image is there";
    return "";
}

// "Open: Error 12 at 'cam' x-3" loses its label, becomes "error # at x#" in the loop and ends as
// "# at x#". Texts that differ only in their values thus get the same shape.
std::string TextShape(const std::string& text) {
    std::string rest = text;
    const size_t colon = rest.find(": ");
    if (colon != std::string::npos && colon < 40) rest = rest.substr(colon + 2);
    std::string shape;
    // A quote without a partner drops the rest of the text, as when the text was cut inside a
    // quoted value.
    bool inQuote = false;
    for (size_t i = 0; i < rest.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(rest[i]);
        if (c == '\'') {
            inQuote = !inQuote;
            continue;
        }
        if (inQuote) continue;
        if (std::isdigit(c) || c == '-') {
            // A run of digits and minus signs leaves a single mark, so 7 and -1200 look alike.
            if (shape.empty() || shape.back() != '#') shape += '#';
            continue;
        }
        if (std::isalpha(c))
            shape += static_cast<char>(std::tolower(c));
        else if (c == ' ' && !shape.empty() && shape.back() != ' ')
            shape += ' ';
    }
    const size_t reason = shape.find("reason");
    if (reason != std::string::npos) shape.resize(reason);  // the SDK's status, not the text's words
    // Runs before the trailing spaces are trimmed, because a severity is recognised by the space
    // after it.
    for (const char* severity : {"error ", "warning ", "info "}) {
        const std::string word = severity;
        if (shape.compare(0, word.size(), word) == 0) shape = shape.substr(word.size());
    }
    while (!shape.empty() && shape.back() == ' ') shape.pop_back();
    return shape;
}

void LineLedger::Reported(const std::string& callback, const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    callbacksOfText_[text].insert(callback);
}

// Texts must have been reported before the scan that is to match them. The sites persist between
// calls, so entries of separate scans can add up to one finding; the first finding ends the scan.
std::string LineLedger::Scan(const std::string& logText) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::istringstream lines(logText);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // "[hh:mm:ss:mmm Lnnnnn] " is 22 characters.
        if (line.size() < 22 || line[0] != '[' || line[14] != 'L' || line.compare(20, 2, "] ") != 0) continue;
        const std::string text = line.substr(22);
        auto reported = callbacksOfText_.find(text);
        // A text that several callbacks reported cannot be attributed to one of them, so it is
        // left out.
        if (reported == callbacksOfText_.end() || reported->second.size() != 1) continue;
        // Columns 15 to 19 hold the number: "L00353" gives 353, with base 10 keeping the leading
        // zeros from meaning octal.
        const unsigned number = static_cast<unsigned>(std::strtoul(line.substr(15, 5).c_str(), nullptr, 10));
        const std::string& callback = *reported->second.begin();
        ++matched_;
        auto& shapes = sites_[number];
        const std::string shape = TextShape(text);
        // The first text and callback seen for a shape stay its example.
        shapes.emplace(shape, std::make_pair(callback, text));
        // Shapes that differ (a text cut at the buffer's end keeps only the beginning of its
        // shape), and the callbacks that reported them.
        std::vector<const std::pair<const std::string, std::pair<std::string, std::string>>*> distinct;
        std::set<std::string> callbacks;
        // The map's order puts a prefix before its longer forms, so "cannot open" absorbs "cannot
        // open file" and the two count once.
        for (const auto& entry : shapes) {
            bool seen = false;
            for (const auto* other : distinct)
                seen = seen || other->first.compare(0, entry.first.size(), entry.first) == 0 ||
                       entry.first.compare(0, other->first.size(), other->first) == 0;
            if (seen) continue;
            distinct.push_back(&entry);
            // A callback counts only through a shape that was kept; those of absorbed shapes add
            // nothing.
            callbacks.insert(entry.second.first);
        }
        // The prefix has no file name: two sites in two files may share a number. Many texts of
        // many callbacks under one number is one site logging for all.
        if (distinct.size() < kSitesOnOneLine || callbacks.size() < kSitesOnOneLine - 1) continue;
        std::string texts;
        for (const auto* entry : distinct)
            texts += "\n    \"" + entry->second.second + "\" (" + entry->second.first + ")";
        return "the log names " + std::to_string(distinct.size()) + " texts of " + std::to_string(callbacks.size()) +
               " callbacks under one line number, " + std::to_string(number) + ":" + texts;
    }
    return "";
}

}  // namespace randomhost
