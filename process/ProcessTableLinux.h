#pragma once

#include "ProcessTable.h"

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>

// The Linux table reads each process's files in /proc through these two
// calls, so a test can step in between a file's opening and its reading,
// the moment a process that ends is reaped by its parent.
namespace vesperon::process {

class IProcFiles {
public:
    virtual ~IProcFiles() = default;
    // open(2) for reading: a descriptor, or -1 with errno set.
    virtual int Open(const std::string& path) = 0;
    // read(2): the bytes read, 0 at the end, or -1 with errno set.
    virtual ssize_t Read(int fd, char* buffer, std::size_t size) = 0;
};

// The system's own calls.
class SystemProcFiles : public IProcFiles {
public:
    int Open(const std::string& path) override;
    ssize_t Read(int fd, char* buffer, std::size_t size) override;
};

// A table that reads /proc through `files`, which must outlive it.
std::unique_ptr<IProcessTable> LinuxProcessTable(IProcFiles& files);

} // namespace vesperon::process
