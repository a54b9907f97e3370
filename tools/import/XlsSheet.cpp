#include "XlsSheet.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include <csignal>
#include <fcntl.h>
#include <freexl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELKORA_HAS_SANITIZER_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELKORA_HAS_SANITIZER_HOOKS 1
#endif
#endif
#ifndef VELKORA_HAS_SANITIZER_HOOKS
#define VELKORA_HAS_SANITIZER_HOOKS 0
#endif
#if VELKORA_HAS_SANITIZER_HOOKS
#include <sanitizer/common_interface_defs.h>
#endif

#include "CsvText.h"
#include "XlsSheetExtent.h"

namespace importer {

namespace {

std::string freexlReason(int code)
{
    switch (code) {
    case FREEXL_INSUFFICIENT_MEMORY: return "out of memory";
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_CFBF_INVALID_SECTOR_SIZE: return "the OLE2 header is damaged";
    case FREEXL_CFBF_READ_ERROR:
    case FREEXL_CFBF_SEEK_ERROR:
    case FREEXL_CFBF_EMPTY_FAT_CHAIN:
    case FREEXL_CFBF_ILLEGAL_FAT_ENTRY:
    case FREEXL_INVALID_MINI_STREAM:
    case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY: return "the OLE2 container is damaged";
    case FREEXL_BIFF_INVALID_BOF:
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND: return "no Excel workbook (BIFF) inside";
    case FREEXL_BIFF_INVALID_SST:
    case FREEXL_BIFF_ILLEGAL_SST_INDEX: return "the workbook's string table is damaged";
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET: return "a text in a character set that cannot be read";
    case FREEXL_ILLEGAL_RK_VALUE: return "a damaged number";
    case FREEXL_CRAFTED_FILE: return "the workbook is damaged (or crafted)";
    default: return "libfreexl error " + std::to_string(code);
    }
}

// A file descriptor closed when it goes.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The workbook open in libfreexl, closed when it goes.
struct Workbook {
    const void* handle = nullptr;
    ~Workbook()
    {
        if (handle)
            freexl_close(handle);
    }
};

// libfreexl reads only named files: the bytes go to an anonymous memory file
// (never to disk) that it opens by its /proc name.
bool openInMemory(std::string_view bytes, Workbook& book, std::string& why)
{
    Fd file{::memfd_create("velkora-xls", MFD_CLOEXEC)};
    if (file.fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(file.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            why = std::strerror(n < 0 ? errno : EIO);
            return false;
        }
        done += size_t(n);
    }
    const std::string path = "/proc/self/fd/" + std::to_string(file.fd);
    const int r = freexl_open(path.c_str(), &book.handle);
    if (r != FREEXL_OK) {
        why = r == FREEXL_FILE_NOT_FOUND ? "cannot open the workbook in memory (" + path + ")" : freexlReason(r);
        return false;
    }
    return true;
}

std::string numberText(double value)
{
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return std::to_string(static_cast<long long>(value));
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

void appendField(std::string& csv, const char* text)
{
    std::string field = text ? text : "";
    for (char& c : field)
        if (c == '\r' || c == '\n')
            c = ' ';
    if (field.find_first_of(",\"") == std::string::npos) {
        csv += field;
        return;
    }
    csv += '"';
    for (char c : field) {
        if (c == '"')
            csv += '"';
        csv += c;
    }
    csv += '"';
}

} // namespace

bool isXls(std::string_view bytes)
{
    return bytes.substr(0, 8) == std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
}

namespace {

// The sheet as libfreexl reads it, in this process.
bool sheetThroughFreexl(const std::string& workbook, std::string& csv, std::string& why, size_t maxText)
{
    Workbook book;
    if (!openInMemory(workbook, book, why))
        return false;
    unsigned int info = 0;
    if (freexl_get_info(book.handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
        why = "the workbook is protected by a password";
        return false;
    }
    if (freexl_get_info(book.handle, FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK || info == 0) {
        why = "the workbook has no sheet";
        return false;
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    int r = freexl_select_active_worksheet(book.handle, 0);
    if (r == FREEXL_OK)
        r = freexl_worksheet_dimensions(book.handle, &rows, &columns);
    for (unsigned int row = 0; r == FREEXL_OK && row < rows; ++row) {
        const size_t rowStart = csv.size();
        bool blank = true;
        for (unsigned short column = 0; r == FREEXL_OK && column < columns; ++column) {
            FreeXL_CellValue cell{};
            r = freexl_get_cell_value(book.handle, row, column, &cell);
            if (r != FREEXL_OK)
                break;
            if (column)
                csv += ',';
            const size_t fieldStart = csv.size();
            switch (cell.type) {
            case FREEXL_CELL_INT: csv += std::to_string(cell.value.int_value); break;
            case FREEXL_CELL_DOUBLE: csv += numberText(cell.value.double_value); break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: appendField(csv, cell.value.text_value); break;
            default: break;
            }
            blank = blank && csv.size() == fieldStart;
        }
        // A row without a value is an empty line, which the readers pass over
        // as they do in a CSV file; the line numbers stay the rows' numbers.
        if (blank)
            csv.resize(rowStart);
        csv += '\n';
        if (csv.size() > maxText) {
            why = "the first sheet's text is larger than " + byteSizeText(maxText);
            csv.clear();
            return false;
        }
    }
    if (r != FREEXL_OK) {
        why = freexlReason(r);
        csv.clear();
        return false;
    }
    return true;
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// The child's side: one byte (1 read, 0 refused), then the text or the reason.
[[noreturn]] void readSheetInChild(const std::string& workbook, size_t maxText, int out)
{
#if VELKORA_HAS_SANITIZER_HOOKS
    // A fault in the child is the child's alone: no fuzzer's or test's death hook runs here.
    __sanitizer_set_death_callback(nullptr);
#endif
    std::string csv, why;
    const bool read = sheetThroughFreexl(workbook, csv, why, maxText);
    const char status = read ? '1' : '0';
    const std::string& text = read ? csv : why;
    const bool written = writeAll(out, &status, 1) && writeAll(out, text.data(), text.size());
    ::_exit(written ? 0 : 1);
}

} // namespace

bool xlsFirstSheetAsCsv(std::string_view bytes, std::string& csv, std::string& why, size_t maxText)
{
    csv.clear();
    // libfreexl's cell grid is as large as the sheets claim: the claims are
    // cut to the cells there are first.
    std::string workbook(bytes);
    if (!fitSheetDimensions(workbook, why))
        return false;
    // libfreexl overruns its buffers on some damaged workbooks (found by fuzzing: reads past a
    // name, writes past a record): it runs in a child process, so such a workbook costs the
    // child, never the import's memory or its store.
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        why = std::string("cannot start the workbook's reader: ") + std::strerror(errno);
        return false;
    }
    Fd readEnd{pipeEnds[0]};
    Fd writeEnd{pipeEnds[1]};
    const pid_t child = ::fork();
    if (child < 0) {
        why = std::string("cannot start the workbook's reader: ") + std::strerror(errno);
        return false;
    }
    if (child == 0) {
        ::close(readEnd.fd);
        readSheetInChild(workbook, maxText, writeEnd.fd);
    }
    ::close(writeEnd.fd);
    writeEnd.fd = -1;
    // The child stops at maxText itself; a reason is short.
    const size_t bound = maxText + 4096;
    std::string answer;
    char buffer[65536];
    bool overlong = false;
    for (;;) {
        const ssize_t n = ::read(readEnd.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (answer.size() + size_t(n) > bound) {
            overlong = true;
            ::kill(child, SIGKILL);
            break;
        }
        answer.append(buffer, size_t(n));
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (overlong || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || answer.empty()) {
        why = "the workbook is damaged: its reader failed on it";
        return false;
    }
    if (answer[0] != '1') {
        why = answer.substr(1);
        return false;
    }
    csv = answer.substr(1);
    return true;
}

} // namespace importer
