#pragma once
// A file of plain 16-bit PCM may hide a compressed stream (DTS or AC-3 written as
// samples, as on DTS music CDs), so the library tries every format's probe on its
// samples, again at each doubling of what it has read, up to several megabytes: about
// 9 ms for every WAV added to the list. Such a stream shows itself in its first frames,
// so the probe of these files stops after the first 32 KiB, unless the user set how
// much is probed. Rounds at 2, 4, 8, 16 and 32 KiB still cost a few milliseconds, so
// the formats' probes are first asked once about those 32 KiB; when none knows them,
// the library's own probe stops after its first round.

struct AVFormatContext;

void LimitPcmProbe(AVFormatContext* AContext);
