// quorreg_writer PREFIX COUNT: writes PREFIX0..PREFIX<COUNT-1> = 0..COUNT-1
// under tool 5, one store write each.
// quorreg_writer --batch PREFIX COUNT [--hold]: the same writes in one update;
// with --hold it prints "queued" once they are queued and ends the update
// only when its input closes. Exit 1 when any write failed.
#include "quor/quorreg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    const bool batch = argc >= 2 && std::strcmp(argv[1], "--batch") == 0;
    const int first = batch ? 2 : 1;
    if (argc < first + 2)
        return 2;
    const bool hold = batch && argc > first + 2 && std::strcmp(argv[first + 2], "--hold") == 0;
    const std::string prefix = argv[first];
    const int count = std::atoi(argv[first + 1]);
    int failures = 0;
    if (batch)
        GeneralRegBeginUpdate();
    for (int i = 0; i < count; ++i) {
        const std::string name = prefix + std::to_string(i);
        if (!QuorRegWriteInteger(5, name.c_str(), i))
            ++failures;
    }
    if (hold) {
        std::printf("queued\n");
        std::fflush(stdout);
        while (std::getchar() != EOF) {
        }
    }
    if (batch && !GeneralRegEndUpdate())
        ++failures;
    std::printf("%d\n", failures);
    return failures == 0 ? 0 : 1;
}
