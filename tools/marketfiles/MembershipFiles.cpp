#include "MembershipFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "StoreWriter.h"

namespace marketfiles {

const char* const kMembershipFiles[11] = {
    "TOSYO1A.DAT", "TOSYO1B.DAT", "TOSYO1C.DAT", "TOSYO2.DAT", "MOTHERS.DAT", "DAISYO.DAT",
    "NASDAQJ.DAT", "MEISYO.DAT",  "TENTOU.DAT",  "GAIKOK.DAT", "TOSHIN.DAT",
};

std::string membershipBytes(const std::vector<uint16_t>& codes)
{
    std::string out;
    out.reserve(codes.size() * 4 + 4);
    char text[8];
    for (uint16_t code : codes) {
        std::snprintf(text, sizeof text, "%04u", unsigned(code));
        out.append(text, 4);
    }
    out += "9999";
    return out;
}

bool writeMembershipFiles(const std::string& folder, const std::map<std::string, std::string>& files,
                          std::string* error)
{
    return prepareMembershipFiles(folder, files, error) && putMembershipFiles(folder, files, error);
}

bool prepareMembershipFiles(const std::string& folder, const std::map<std::string, std::string>& files,
                            std::string* error)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (const auto& [name, bytes] : files) {
        const std::string temporary = folder + "/" + name + ".new";
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        out.close();
        if (!out) {
            if (error)
                *error = "cannot write " + temporary;
            return false;
        }
        if (!syncFile(temporary, error))
            return false;
    }
    return true;
}

bool putMembershipFiles(const std::string& folder, const std::map<std::string, std::string>& files,
                        std::string* error)
{
    for (const auto& [name, bytes] : files) {
        const std::string temporary = folder + "/" + name + ".new";
        if (std::rename(temporary.c_str(), (folder + "/" + name).c_str()) != 0) {
            if (error)
                *error = "cannot rename " + temporary + ": " + std::strerror(errno);
            return false;
        }
    }
    return syncFolder(folder, error);
}

} // namespace marketfiles
