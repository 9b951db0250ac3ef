#!/usr/bin/env python3
"""Reads a case and its converted form with grg-pssedata, a RAW reader written by
others, and compares them record by record and field by field.

    grg_compare.py [--peer-dir DIR] ORIGINAL CONVERTED MAPPER [FRAGMENT]
    grg_compare.py [--peer-dir DIR] --original-only ORIGINAL

MAPPER is the converter's Out_global_mapper.csv; its rows of FRAGMENT (default 1) give
the new number of every bus of ORIGINAL. Every field must read back equal, reals
exactly, except:
  - fields that hold an AC bus number: the original number moved through the map
    (0 stays 0, a sign stays; a number the map does not know stays as it is);
  - bus names, which are 'BUS<new number>';
  - a field left blank or omitted in ORIGINAL that the reader fills with a default of
    its own that is not the RAW one (as its README lists them): the converted case
    holds the RAW default written out.
GNE records are not compared (the reader skips them).

Exit status: 0 equal, 1 different (or the converted case cannot be read), 77 nothing
to compare here (the reader is absent or cannot read ORIGINAL), 2 bad arguments.
With --original-only, only reads ORIGINAL: 0 when it reads, 77 when not.
"""

import sys

sys.dont_write_bytecode = True

import argparse
import csv
import inspect
import io as _stdio
import math
import os
import warnings
from contextlib import redirect_stdout

SKIP = 77

FAMILIES = ['buses', 'loads', 'fixed_shunts', 'generators', 'branches', 'transformers',
            'areas', 'tt_dc_lines', 'vsc_dc_lines', 'transformer_corrections',
            'mt_dc_lines', 'line_groupings', 'zones', 'transfers', 'owners', 'facts',
            'switched_shunts', 'induction_machines']

HEADER_FIELDS = ['ic', 'sbase', 'rev', 'xfrrat', 'nxfrat', 'basfrq']

# The fields that hold an AC bus number, by the reader's record class. DC bus numbers
# (IDC, JDC, IDC2 of a multi-terminal line) are not AC buses and stay. Of the dummy
# buses of a multi-section line the reader keeps DUM1 only: the others are compared
# from the record's fields (see _dummy_buses).
BUS_FIELDS = {
    'Bus': ('i',),
    'Load': ('i',),
    'FixedShunt': ('i',),
    'Generator': ('i', 'ireg'),
    'Branch': ('i', 'j'),
    'TransformerParametersFirstLine': ('i', 'j', 'k'),
    'TransformerWinding': ('cont',),
    'Area': ('isw',),
    'TwoTerminalDCLineRectifier': ('ipr', 'icr', 'ifr', 'itr'),
    'TwoTerminalDCLineInverter': ('ipi', 'ici', 'ifi', 'iti'),
    'VSCDCLineConverter': ('ibus', 'remot'),
    'MultiTerminalDCLineParameters': ('vconv', 'vconvn'),
    'MultiTerminalDCLineConverter': ('ib',),
    'MultiTerminalDCLineDCBus': ('ib',),
    'MultiSectionLineGrouping': ('i', 'j') + tuple('dum%d' % k for k in range(1, 10)),
    'FACTSDevice': ('i', 'j', 'remot'),
    'SwitchedShunt': ('i', 'swrem'),
    'InductionMachine': ('i',),
}

# The reader's position of a record in its section, not a RAW field.
NOT_FIELDS = {'index'}


class Context:
    """What a RAW default may depend on: the original case and its buses."""

    def __init__(self, case):
        self.case = case
        self.buses = {}
        for bus in case.buses:
            self.buses.setdefault(bus.i, bus)

    def bus_value(self, number, attr):
        bus = self.buses.get(number)
        return None if bus is None else getattr(bus, attr)


def _winding_bus(transformer, winding):
    return {1: transformer.p1.i, 2: transformer.p1.j, 3: transformer.p1.k}[winding.index]


def _windv_default(ctx, record, parent):
    # WINDV defaults to 1.0, or to the winding bus's base kV when CW = 2.
    if parent is None or parent.p1.cw != 2:
        return None
    return ctx.bus_value(_winding_bus(parent, record), 'basekv')


def _case_sbase(ctx, record, parent):
    return ctx.case.sbase


def _load_bus(attr):
    return lambda ctx, record, parent: ctx.bus_value(record.i, attr)


def _const(value):
    return lambda ctx, record, parent: value


# The fields the reader fills, when blank or omitted, with a default that is not the
# RAW one (its README, "Blank fields" and "Omitted trailing fields"): the RAW default,
# which the converted case holds written out. Allowed only where the original field
# was blank or omitted.
RAW_DEFAULTS = {
    ('Generator', 'mbase'): _case_sbase,
    ('Generator', 'f2'): _const(1.0),
    ('Generator', 'o3'): _const(0),
    ('Generator', 'o4'): _const(0),
    ('Load', 'area'): _load_bus('area'),
    ('Load', 'zone'): _load_bus('zone'),
    ('Load', 'owner'): _load_bus('owner'),
    ('TransformerParametersSecondLineShort', 'sbase12'): _case_sbase,
    ('TransformerParametersSecondLine', 'sbase12'): _case_sbase,
    ('TransformerParametersSecondLine', 'sbase23'): _case_sbase,
    ('TransformerParametersSecondLine', 'sbase31'): _case_sbase,
    ('TransformerWinding', 'windv'): _windv_default,
    ('TransformerWindingShort', 'windv'): _windv_default,
    # Omitted, the reader gives '' (its default stripped); written out, the RAW blank
    # vector group of twelve blanks reads as itself.
    ('TransformerParametersFirstLine', 'vecgrp'): _const(' ' * 12),
}
for _k in range(2, 9):
    RAW_DEFAULTS[('SwitchedShunt', 'n%d' % _k)] = _const(0)
    RAW_DEFAULTS[('SwitchedShunt', 'b%d' % _k)] = _const(0.0)


class Reader:
    """The peer reader, watched: for every record it builds, which constructor
    arguments were blank or left out, and the record's fields as the line held them."""

    def __init__(self, peer_dir):
        sys.path.insert(0, peer_dir)
        import grg_pssedata  # noqa: E402 (found on the path just set)
        import grg_pssedata.io
        import grg_pssedata.struct
        self.pkg = grg_pssedata
        self.defaulted = {}   # id(record) -> names of the arguments blank or left out
        self.fields = {}      # id(record) -> the line's fields (multi-section lines)
        self._keep = []       # the records, so that their ids stay theirs
        self._last_fields = []
        grg_pssedata.io.print_err = lambda *a, **k: None
        self._watch(grg_pssedata.io, grg_pssedata.struct)

    def _watch(self, pio, pstruct):
        plain_parse_line = pio.parse_line

        def parse_line(line, line_reqs=None):
            if line_reqs is not None:
                self._last_fields = plain_parse_line(line)[0]
            return plain_parse_line(line, line_reqs)

        pio.parse_line = parse_line
        for name in {cls for cls, _ in RAW_DEFAULTS} | {'MultiSectionLineGrouping'}:
            setattr(pio, name, self._watched(getattr(pstruct, name)))

    def _watched(self, cls):
        signature = inspect.signature(cls.__init__)
        named = [p.name for p in signature.parameters.values()
                 if p.kind is p.POSITIONAL_OR_KEYWORD][1:]

        def build(*args):
            record = cls(*args)
            given = signature.bind(None, *args).arguments
            self.defaulted[id(record)] = {
                n for n in named
                if n not in given or (isinstance(given[n], str) and not given[n].strip())}
            if cls.__name__ == 'MultiSectionLineGrouping':
                self.fields[id(record)] = list(self._last_fields)
            self._keep.append(record)
            return record

        return build

    def read(self, path):
        """The case, and the reader's warnings; raises what the reader raises."""
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter('always')
            with redirect_stdout(_stdio.StringIO()):
                case = self.pkg.io.parse_psse_case_file(path)
        return case, [str(w.message) for w in caught]


def read_mapper(path, fragment):
    mapping = {}
    with open(path, newline='') as f:
        rows = csv.reader(f)
        next(rows, None)
        for row in rows:
            if not row or not ''.join(row).strip():
                continue
            if len(row) != 3:
                raise ValueError('%s: a row of %d columns: %r' % (path, len(row), row))
            frag, old, new = (int(x) for x in row)
            if frag == fragment:
                if old in mapping:
                    raise ValueError('%s: bus %d of fragment %d mapped twice' % (path, old, fragment))
                mapping[old] = new
    return mapping


class Comparison:
    def __init__(self, reader, original, converted, mapping):
        self.reader = reader
        self.original = original
        self.converted = converted
        self.mapping = mapping
        self.ctx = Context(original)
        self.differences = []

    def moved(self, number):
        if number == 0:
            return 0
        new = self.mapping.get(abs(number))
        if new is None:
            return number
        return new if number > 0 else -new

    def differ(self, where, expected, got, note=''):
        self.differences.append('%s: expected %r, converted %r%s' % (where, expected, got, note))

    def run(self):
        for attr in HEADER_FIELDS:
            a, b = getattr(self.original, attr), getattr(self.converted, attr)
            if not same(a, b):
                self.differ('header.' + attr, a, b)
        for bus in self.original.buses:
            if bus.i not in self.mapping:
                self.differences.append('bus %d of the original has no row in the map' % bus.i)
        for family in FAMILIES:
            a, b = getattr(self.original, family), getattr(self.converted, family)
            if len(a) != len(b):
                self.differences.append('%s: %d records in the original, %d converted'
                                        % (family, len(a), len(b)))
                continue
            for n, (ra, rb) in enumerate(zip(a, b)):
                self.record('%s[%d]' % (family, n), ra, rb, None)
        return self.differences

    def record(self, where, a, b, parent):
        cls = type(a).__name__
        if type(b).__name__ != cls:
            self.differ(where, cls, type(b).__name__)
            return
        if cls in ('TwoWindingTransformer', 'ThreeWindingTransformer'):
            parent = a
        bus_fields = BUS_FIELDS.get(cls, ())
        defaulted = self.reader.defaulted.get(id(a), set())
        for attr, va in vars(a).items():
            if attr in NOT_FIELDS:
                continue
            vb = getattr(b, attr, None)
            here = '%s.%s' % (where, attr)
            if isinstance(va, list):
                if len(va) != len(vb):
                    self.differences.append('%s: %d in the original, %d converted'
                                            % (here, len(va), len(vb)))
                    continue
                for n, (ea, eb) in enumerate(zip(va, vb)):
                    self.record('%s[%d]' % (here, n), ea, eb, parent)
                continue
            if hasattr(va, '__dict__'):
                self.record(here, va, vb, parent)
                continue
            if cls == 'Bus' and attr == 'name':
                expected = 'BUS%d' % self.moved(a.i)
            elif attr in bus_fields:
                expected = self.moved(va)
            else:
                expected = va
            if same(expected, vb):
                continue
            raw_default = RAW_DEFAULTS.get((cls, attr))
            if raw_default is not None and attr in defaulted:
                default = raw_default(self.ctx, a, parent)
                if default is not None:
                    if not same(default, vb):
                        self.differ(here, default, vb, ' (the RAW default: blank or omitted in'
                                    ' the original, where the reader gave %r)' % va)
                    continue
            self.differ(here, expected, vb, '' if expected == va else ' (original %r)' % va)
        if cls == 'MultiSectionLineGrouping':
            da = [self.moved(x) for x in _dummy_buses(self.reader.fields.get(id(a)))]
            db = _dummy_buses(self.reader.fields.get(id(b)))
            if da != db:
                self.differ(where + '.dum2..dum9', da, db)


def _dummy_buses(fields):
    """DUM2..DUM9 of a multi-section line as the line held them, up to the last given."""
    values = []
    for text in (fields or [])[5:]:
        text = text.strip()
        values.append(int(text) if text else 0)
    while values and values[-1] == 0:
        values.pop()
    return values


def same(a, b):
    if isinstance(a, float) and isinstance(b, float):
        return a == b or (math.isnan(a) and math.isnan(b))
    return type(a) is type(b) and a == b


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    default_peer = os.path.normpath(os.path.join(here, '..', '..', '..', 'shared', 'peers',
                                                 'grg-pssedata'))
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--peer-dir', default=default_peer,
                        help='the grg-pssedata folder (default: %(default)s)')
    parser.add_argument('--original-only', action='store_true',
                        help='only tell whether the reader reads ORIGINAL')
    parser.add_argument('original')
    parser.add_argument('converted', nargs='?')
    parser.add_argument('mapper', nargs='?')
    parser.add_argument('fragment', nargs='?', type=int, default=1)
    args = parser.parse_args(argv)
    if not args.original_only and args.mapper is None:
        parser.error('CONVERTED and MAPPER are needed')

    if not os.path.isfile(os.path.join(args.peer_dir, 'grg_pssedata', 'io.py')):
        print('skipped: grg-pssedata not found at %s' % args.peer_dir)
        return SKIP
    reader = Reader(args.peer_dir)
    try:
        original, _ = reader.read(args.original)
    except Exception as e:  # the reader raises its own errors and plain ones
        print('skipped: grg-pssedata cannot read the original %s: %s: %s'
              % (args.original, type(e).__name__, str(e).splitlines()[0] if str(e) else ''))
        return SKIP
    if args.original_only:
        print('grg-pssedata reads %s' % args.original)
        return 0
    try:
        converted, converted_warnings = reader.read(args.converted)
    except Exception as e:
        print('DIFFERENT: grg-pssedata cannot read the converted case %s: %s: %s'
              % (args.converted, type(e).__name__, e))
        return 1
    try:
        mapping = read_mapper(args.mapper, args.fragment)
    except (OSError, ValueError) as e:
        print('DIFFERENT: bad bus map: %s' % e)
        return 1

    for message in converted_warnings:
        if 'at most' in message:
            print('note: converted case: %s' % message.splitlines()[0])
    differences = Comparison(reader, original, converted, mapping).run()
    for line in differences:
        print(line)
    counts = ', '.join('%s %d' % (f, len(getattr(original, f)))
                       for f in FAMILIES if getattr(original, f))
    if differences:
        print('DIFFERENT: %d differences (%s)' % (len(differences), counts or 'no records'))
        return 1
    print('EQUAL: %s' % (counts or 'no records'))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
