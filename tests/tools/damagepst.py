#!/usr/bin/env python3
"""damagepst.py - write a damaged copy of a Unicode (64-bit) PST file.

    damagepst.py IN.pst OUT.pst --node NID [--node NID ...]

Each NID (a node identifier, decimal or 0x hex) keeps its place in the node B-tree, but the
data block it points to is overwritten with noise, the way a bad sector leaves it: the block's
trailer stays, so its CRC no longer matches.  The noise depends only on the NID, so a copy is
the same every time.  A folder's tables are the nodes of its NID with the node type 0x0D
(hierarchy: its list of sub-folders), 0x0E (contents: its list of items); the folder's own
properties are its NID itself.  Written from the published [MS-PST] layout; standard library
only.  (mkpst.py --damage does the same for the stores it writes.)
"""

import argparse
import hashlib
import shutil
import struct
import sys

PAGE = 512


def read_page(f, ib):
    f.seek(ib)
    page = f.read(PAGE)
    if len(page) != PAGE:
        raise SystemExit('damagepst: page at %#x is cut short' % ib)
    count, _, size, level = struct.unpack_from('<BBBB', page, 488)
    return page, count, size, level


def btree_lookup(f, ib, key):
    """The leaf entry whose key is `key` in the B-tree whose root page is at `ib`, or None."""
    while True:
        page, count, size, level = read_page(f, ib)
        if level == 0:
            for i in range(count):
                entry = page[i * size:(i + 1) * size]
                if struct.unpack_from('<Q', entry)[0] == key:
                    return entry
            return None
        child = None
        for i in range(count):
            first, _, child_ib = struct.unpack_from('<QQQ', page, i * size)
            if first > key:
                break
            child = child_ib
        if child is None:
            return None
        ib = child


def damage(path, nids):
    with open(path, 'r+b') as f:
        header = f.read(564)
        if header[:4] != b'!BDN' or struct.unpack_from('<H', header, 10)[0] < 23:
            raise SystemExit('damagepst: %s is not a Unicode PST file' % path)
        nbt_ib = struct.unpack_from('<Q', header, 224)[0]
        bbt_ib = struct.unpack_from('<Q', header, 240)[0]
        for nid in nids:
            node = btree_lookup(f, nbt_ib, nid)
            if node is None:
                raise SystemExit('damagepst: no node %#x' % nid)
            bid = struct.unpack_from('<Q', node, 8)[0]
            block = btree_lookup(f, bbt_ib, bid & ~1)
            if block is None:
                raise SystemExit('damagepst: no block %#x for node %#x' % (bid, nid))
            ib, cb = struct.unpack_from('<QH', block, 8)
            noise = hashlib.sha256(b'damagepst:%d' % nid).digest() * (cb // 32 + 1)
            f.seek(ib)
            f.write(noise[:cb])


def main(argv=None):
    ap = argparse.ArgumentParser(description='Write a copy of a PST file with damaged nodes.')
    ap.add_argument('input')
    ap.add_argument('output')
    ap.add_argument('--node', action='append', required=True, type=lambda s: int(s, 0),
                    metavar='NID', help='node whose data becomes noise (repeatable)')
    args = ap.parse_args(argv)
    shutil.copyfile(args.input, args.output)
    damage(args.output, args.node)
    return 0


if __name__ == '__main__':
    sys.exit(main())
