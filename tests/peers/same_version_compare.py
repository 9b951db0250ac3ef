#!/usr/bin/env python3
"""A version 35 case written again as version 35 (convert --complete --output-version 35):
every field of every record line equals the input's field at the same place, bus numbers
through the table and bus names aside; a field the input omits is written as its default
and not compared. Lines are matched in order after the column headings (@!) and the two
title lines are set aside.

    same_version_compare.py INPUT OUTPUT MAPPER [--cut N]...

--cut N: record line N holds fields beyond its record's columns, which are not kept (a
line of a hand-made file); they are not compared. Exit status 0 equal, 1 different.
"""
import csv
import sys


def fields(line):
    """The fields of a record line: commas outside quotes (single or double), the comment
    after a slash outside quotes dropped, blanks around fields dropped."""
    out, cur, quote = [], '', None
    for c in line:
        if quote:
            cur += c
            if c == quote:
                quote = None
        elif c in '\'"':
            quote = c
            cur += c
        elif c == '/':
            break
        elif c == ',':
            out.append(cur.strip())
            cur = ''
        else:
            cur += c
    if cur.strip() or out:
        out.append(cur.strip())
    return out


def record_lines(path):
    lines = []
    with open(path, encoding='latin-1') as f:
        text = f.read().lstrip('\ufeff')
    header = 0
    for line in text.splitlines():
        if line.strip().startswith('@!'):
            continue
        header += 1
        if header in (2, 3):  # the titles
            continue
        if line.strip() == '':
            continue
        lines.append(line)
    return lines


def number(text):
    try:
        return float(text)
    except ValueError:
        return None


def unquoted(text):
    return text.strip().strip('\'"').rstrip()


def main(argv):
    args = argv[1:]
    cut = set()
    while '--cut' in args:
        at = args.index('--cut')
        cut.add(int(args[at + 1]))
        del args[at:at + 2]
    if len(args) != 3:
        print(__doc__)
        return 2
    original, output, mapper = args
    table = {}
    with open(mapper, newline='') as f:
        rows = list(csv.reader(f))
    for row in rows[1:]:
        table[int(row[1])] = int(row[2])
    new_numbers = set(table.values())
    a, b = record_lines(original), record_lines(output)
    differences = []
    if len(a) != len(b):
        differences.append('%d record lines in the input, %d in the output' % (len(a), len(b)))
    for n, (la, lb) in enumerate(zip(a, b)):
        fa, fb = fields(la), fields(lb)
        if n == 0:  # the case identification: REV 35 both
            fa, fb = fa[:3], fb[:3]
        for k, x in enumerate(fa):
            if k >= len(fb):
                if n + 1 in cut:
                    break
                differences.append('line %d: field %d (%s) is not written' % (n + 1, k + 1, x))
                break
            y = fb[k]
            if x == '' or x == y:
                continue
            u, v = number(x), number(y)
            if u is not None and v is not None:
                if u == v:
                    continue
                if u == int(u) and int(u) != 0 and abs(int(u)) in table and v == int(v) and \
                        abs(int(v)) == table[abs(int(u))] and (u < 0) == (v < 0):
                    continue  # a bus number, through the table
            if unquoted(y).startswith('BUS') and unquoted(y)[3:].isdigit() and int(unquoted(y)[3:]) in new_numbers:
                continue  # a bus name
            if u is None and v is None and unquoted(x) == unquoted(y):
                continue
            differences.append('line %d field %d: input %r, output %r' % (n + 1, k + 1, x, y))
    for d in differences[:40]:
        print(d)
    if differences:
        print('DIFFERENT: %d differences' % len(differences))
        return 1
    print('EQUAL: %d record lines' % len(a))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
