"""VAVURIV for Python: renumber PSS/E RAW fragments, restore what was studied with the new
numbers, and make OPF cost data, as the command line does.

    import vavuriv
    result = vavuriv.convert(["north.raw", "south.raw"], "merged", join=True)
    result.summary["exit_status"]        # the JSON summary's data
    result.table[:3]                     # [(fragment, original, new), ...]
    vavuriv.restore("study.raw", "back.raw", table="merged/Out_global_mapper.csv")
    vavuriv.opf("merged/Out_combo.raw", costs="cost_curves.csv", seed=1)

A run that fails raises VavurivError (its message says why; `exit_status` and `result`
tell the rest); a cancelled conversion returns with `cancelled` set.
"""
import json
import os

from . import _vavuriv

__all__ = ["convert", "restore", "opf", "VavurivError", "ConversionResult", "RestoreResult", "OpfResult"]


class VavurivError(RuntimeError):
    """A run that failed: the message says why; `exit_status` is the command line's (1, or 2
    for options refused before anything was read); `result` is what the run did (None when
    it did nothing)."""

    def __init__(self, message, exit_status=1, result=None):
        super().__init__(message)
        self.exit_status = exit_status
        self.result = result


def _path(p):
    """A path as the library takes it: the file system's bytes on POSIX, the ANSI code
    page's on Windows (narrow text)."""
    if os.name == "nt":
        return os.fspath(p).encode("mbcs")
    return os.fsencode(p)


def _optional_path(p):
    return b"" if p is None else _path(p)


def _companions(files, option):
    """Companion files: a path (paired with the fragment of its stem) or (fragment, path)."""
    pairs = []
    for f in files or ():
        if isinstance(f, tuple):
            if len(f) != 2 or not isinstance(f[0], int):
                raise TypeError(f"{option}: a path or a (fragment, path) pair, not {f!r}")
            pairs.append((_path(f[1]), f[0]))
        else:
            pairs.append((_path(f), 0))
    return pairs


class ConversionResult:
    """What a conversion did: `summary` (the JSON summary's data), `table` (the rows of the
    bus-number table: (fragment, original, new)), `messages` (the warnings, in order),
    `exit_status` (0, or 130 when cancelled) and `cancelled`."""

    def __init__(self, raw):
        self.exit_status = raw["exit_status"]
        self.cancelled = raw["cancelled"]
        self.summary = json.loads(raw["summary"]) if raw["summary"] else {}
        self.table = raw["table"]
        self.messages = raw["messages"]

    def table_frame(self):
        """The table as a pandas DataFrame of the columns fragment, original and new."""
        try:
            import pandas
        except ImportError as e:
            raise ImportError("ConversionResult.table_frame() needs pandas (Debian: python3-pandas); "
                              "result.table holds the same rows as tuples") from e
        return pandas.DataFrame(self.table, columns=["fragment", "original", "new"])

    def __repr__(self):
        return f"<vavuriv.ConversionResult exit_status={self.exit_status} rows={len(self.table)}>"


class RestoreResult:
    """What a restore put back: `numbers`, `names` and `area_numbers` (counts), `unknown`
    (the numbers the table does not give, kept) and `messages`."""

    def __init__(self, raw):
        self.exit_status = raw["exit_status"]
        self.numbers = raw["numbers"]
        self.names = raw["names"]
        self.area_numbers = raw["area_numbers"]
        self.unknown = raw["unknown"]
        self.messages = raw["messages"]


class OpfResult:
    """What became of the generators: `output` (the file), `renumbered` (numbered from
    first_bus; else the case's own numbers), `templates`, `generators`, `from_templates`,
    `equivalent`, `without_template`, `bus_not_in_case` and `messages`."""

    def __init__(self, raw):
        for key in ("exit_status", "output", "written", "renumbered", "templates", "generators", "from_templates",
                    "equivalent", "without_template", "bus_not_in_case", "messages"):
            setattr(self, key, raw[key])


def _raise_on_failure(raw, result):
    if raw["exit_status"] not in (0, 130):
        raise VavurivError(raw["error"], raw["exit_status"], result)


def convert(fragments, out_dir=".", *, join=False, complete=False, anonymise=False, keep_bus_order=False,
            renumber_areas=None, private=None, name_map=None, first_bus=10000, strict=False, output_version=33,
            input_versions=None, dyr=(), seq=(), keep_unknown_models=False, numbers_from=None, names_from=None,
            seed_file=None, threads=0, progress=None, cancel=None):
    """Converts the fragments (paths) into out_dir, as `vavuriv convert` does.

    join, complete, anonymise, keep_bus_order, strict, first_bus, output_version (33 or 35)
    and keep_unknown_models are the command line's options; renumber_areas=None renumbers
    areas when anonymised; private is the folder of the table and the name map; name_map
    a file for the name map; input_versions one RAW version per fragment (0: its header's);
    dyr and seq the companion files, each a path (paired by stem) or (fragment, path);
    numbers_from an earlier run's private folder (a new edition), names_from its name map
    and seed_file the secret order's seed (both with anonymise). threads: 0 as the
    environment variable VAVURIV_THREADS says, else by the size of the work; 1 everything
    on one thread (the outputs are the same bytes whatever the number).
    progress(done, total, fragment) is called after each fragment; cancel is an object
    with is_set() (a threading.Event), asked between fragments. The interpreter lock is
    let go while the conversion runs. Only one conversion runs at a time in a process: a
    second one meanwhile raises VavurivError.
    """
    if isinstance(fragments, (str, bytes, os.PathLike)):
        fragments = [fragments]
    raw = _vavuriv.convert(
        [_path(f) for f in fragments], _path(out_dir) if out_dir not in (None, "") else b"",
        join=bool(join), complete=bool(complete), anonymise=bool(anonymise), keep_bus_order=bool(keep_bus_order),
        renumber_areas=renumber_areas, private_dir=_optional_path(private), name_map=_optional_path(name_map),
        first_bus=int(first_bus), strict=bool(strict), output_version=int(output_version),
        input_versions=[int(v) for v in (input_versions or ())], dyr=_companions(dyr, "dyr"),
        seq=_companions(seq, "seq"), keep_unknown_models=bool(keep_unknown_models),
        numbers_from=_optional_path(numbers_from), names_from=_optional_path(names_from),
        seed_file=_optional_path(seed_file), threads=int(threads), progress=progress, cancel=cancel)
    if raw["callback_error"] is not None:
        raise raw["callback_error"]
    if raw["busy"]:
        raise VavurivError(raw["error"], raw["exit_status"], None)
    result = ConversionResult(raw)
    _raise_on_failure(raw, result)
    return result


def restore(input, output, *, table, names=None, ties=None, areas=None, fragment=0, columns=(), name_columns=(),
            add_fragment_column=False, kind=None):
    """Restores a case (or with columns a CSV of results, with kind "dyr" or "seq" a
    companion file; None: told by the extension) of a conversion into output, back to the
    original numbers of table (Out_global_mapper.csv) and the names of the name map."""
    raw = _vavuriv.restore(
        _path(input), _path(output), table=_path(table), names=_optional_path(names), ties=_optional_path(ties),
        areas=_optional_path(areas), fragment=int(fragment), columns=[str(c) for c in columns],
        name_columns=[str(c) for c in name_columns], add_fragment_column=bool(add_fragment_column), kind=kind or "")
    result = RestoreResult(raw)
    _raise_on_failure(raw, result)
    return result


def opf(case, *, costs, first_bus=None, seed=None, output=None):
    """Gives every generator of the case its OPF data from the cost-curve templates and
    writes the PSLF OPF data file (output; None: the case's stem + .opf in the current
    directory). The case keeps its own bus numbers unless first_bus is given."""
    raw = _vavuriv.opf(_path(case), _path(costs), first_bus=first_bus, seed=seed, output=_optional_path(output))
    result = OpfResult(raw)
    _raise_on_failure(raw, result)
    return result
