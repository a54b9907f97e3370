// quorreg_writer PREFIX COUNT: writes PREFIX0..PREFIX<COUNT-1> = 0..COUNT-1
// under tool 5, one store write each. Exit 1 when any write failed.
#include "quor/quorreg.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string prefix = argv[1];
    const int count = std::atoi(argv[2]);
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        const std::string name = prefix + std::to_string(i);
        if (!QuorRegWriteInteger(5, name.c_str(), i))
            ++failures;
    }
    std::printf("%d\n", failures);
    return failures == 0 ? 0 : 1;
}
