#pragma once
// An archive read back as the run's source (kestralix-decode --from-db): the records of an
// SQLite file or a PostgreSQL database, oldest first, as archive_reader.h routes them.

#include <string>

#include "archive/archive_reader.h"
#include "sources/frame_source.h"

namespace kx {

class ArchiveSource : public FrameSource {
public:
    explicit ArchiveSource(ArchiveQuery query) : query_(std::move(query)) {}

    // The archive, without the password of a URL.
    std::string Names() const override { return ShownSource(query_.source); }
    Failure Feed(FrameRouter& router, SourceRun& /*run*/) override {
        return LoadArchive(router, query_);
    }

private:
    ArchiveQuery query_;
};

}  // namespace kx
