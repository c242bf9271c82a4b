// Built-ins of this subsystem that are not built yet. Each entry makes the
// routine stop the game with a clear "not available" line; an entry is
// removed when its routine is written.
#include "runtime/mox.h"
#include "runtime/builtin_table.h"

#define MOX_PENDING(routine) \
  void bif::routine() { builtin_not_available(); }

// maths and random numbers
MOX_PENDING(get_disx)
MOX_PENDING(get_disy)
MOX_PENDING(get_angle)
MOX_PENDING(get_dist)
MOX_PENDING(moxrandom)
MOX_PENDING(fget_dist)
MOX_PENDING(fget_angle)
MOX_PENDING(advance)
MOX_PENDING(rand_seed)
MOX_PENDING(_sqrt)
MOX_PENDING(_pow)
MOX_PENDING(near_angle)
MOX_PENDING(x_advance)
MOX_PENDING(_sin)
MOX_PENDING(_cos)
MOX_PENDING(_tan)
MOX_PENDING(_asin)
MOX_PENDING(_acos)
MOX_PENDING(_atan)
MOX_PENDING(_atan2)

// strings and sorting
MOX_PENDING(_strcpy)
MOX_PENDING(_strcat)
MOX_PENDING(_strlen)
MOX_PENDING(_strcmp)
MOX_PENDING(_strchr)
MOX_PENDING(_strstr)
MOX_PENDING(__strset)
MOX_PENDING(__strupr)
MOX_PENDING(__strlwr)
MOX_PENDING(_strdel)
MOX_PENDING(sort)
MOX_PENDING(__itoa)

// files, directories and memory blocks
MOX_PENDING(_fopen)
MOX_PENDING(_fclose)
MOX_PENDING(_fread)
MOX_PENDING(_fwrite)
MOX_PENDING(_fseek)
MOX_PENDING(_ftell)
MOX_PENDING(__filelength)
MOX_PENDING(get_dirinfo)
MOX_PENDING(get_fileinfo)
MOX_PENDING(setdrive)
MOX_PENDING(mox_chdir)
MOX_PENDING(_mkdir)
MOX_PENDING(remove_file)
MOX_PENDING(_malloc)
MOX_PENDING(_free)

// saved games
MOX_PENDING(save)
MOX_PENDING(load)

// expression evaluator
MOX_PENDING(calculate)

// encoding and compression
MOX_PENDING(encode)
MOX_PENDING(encode_file)
MOX_PENDING(decode_file)
MOX_PENDING(compress_file)
MOX_PENDING(uncompress_file)
