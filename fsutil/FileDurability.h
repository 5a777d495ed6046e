#pragma once

// Kept free of Qt: the Windows implementation goes through the system's
// file handle, and is also compiled on its own by a MinGW cross-compiler.

#include <cstdint>

// A file that is renamed into place on the release share must be on the
// share's storage first: otherwise a crash of the server, or of this
// machine for a local share, can leave the new name on bytes that never
// reached the disk, and customers read an archive that is not there.
//
// fileDescriptor is the C runtime's descriptor of a file open for writing
// (QFile::handle()).

// Asks the system to start writing a range just written out to storage,
// without waiting for it, so that the disk works while the next pieces are
// read and hashed and flushToStorage has little left to wait for. Only a
// hint: where the system has no such call nothing happens.
void startWritingOut(int fileDescriptor, std::int64_t offset, std::int64_t length);

// Waits until everything written to the file is on storage. False when the
// system says it could not be written: the file is then not to be trusted.
bool flushToStorage(int fileDescriptor);
