"""The Python package on the project's examples: what each call writes and returns, its
callbacks, cancelling from another thread, one conversion at a time, and its errors."""
import csv
import os
import pathlib
import sys
import threading

import pytest

import vavuriv

EXAMPLES = pathlib.Path(__file__).resolve().parents[2] / "examples"
FRAGMENTS = [EXAMPLES / "north.raw", EXAMPLES / "south.raw", EXAMPLES / "east.raw"]
GOLDEN = pathlib.Path(__file__).resolve().parents[2] / "tests" / "golden" / "examples"

TEMPLATE_HEADER = ("curveLabel,refCapacity,auxValueA,typeNumber,sizeClass,auxCode,scaleFactor,auxValueB,baseHeat,"
                   "width1,incr1,width2,incr2,width3,incr3,width4,incr4,width5,incr5\n")


def table_rows(path):
    with open(path, newline="") as f:
        return [tuple(int(x) for x in row) for row in list(csv.reader(f))[1:]]


def bus_numbers(raw_path):
    """The first field of each bus record of a RAW case (the lines after the three header
    lines, up to the section's end)."""
    numbers = []
    for line in pathlib.Path(raw_path).read_text().splitlines()[3:]:
        first = line.split(",")[0].strip()
        if first in ("0", "Q") or first.startswith("0 "):
            break
        numbers.append(int(first))
    return numbers


def test_convert_writes_the_outputs_of_the_command_line_and_returns_the_table(tmp_path):
    calls = []
    result = vavuriv.convert(FRAGMENTS, tmp_path / "out", progress=lambda *call: calls.append(call))
    assert result.exit_status == 0 and not result.cancelled
    assert result.summary["exit_status"] == 0 and "schema_version" in result.summary
    for name in ("Out_combo.raw", "Out_fragment_1_north.raw", "Out_global_mapper.csv"):
        assert (tmp_path / "out" / name).read_bytes() == (GOLDEN / name).read_bytes(), name
    assert result.table == table_rows(tmp_path / "out" / "Out_global_mapper.csv")
    assert result.table[0] == (1, 101, 10000)
    assert calls == [(k + 1, 3, str(f)) for k, f in enumerate(FRAGMENTS)]


def test_options_reach_the_conversion(tmp_path):
    result = vavuriv.convert([EXAMPLES / "north.raw"], tmp_path / "out", first_bus=500, output_version=35,
                             name_map=tmp_path / "names.csv")
    assert result.table[0] == (1, 101, 500)
    lines = (tmp_path / "out" / "Out_combo.raw").read_text().splitlines()
    assert [line for line in lines if not line.startswith("@!")][0].split(",")[2].strip() == "35"  # REV
    assert (tmp_path / "names.csv").read_text().startswith("Input Fragment,Original Bus Number")


def test_any_number_of_threads_gives_the_same_bytes(tmp_path):
    for threads in (1, 3):
        vavuriv.convert(FRAGMENTS, tmp_path / str(threads), threads=threads)
    for name in ("Out_combo.raw", "Out_fragment_1_north.raw", "Out_global_mapper.csv"):
        assert (tmp_path / "1" / name).read_bytes() == (tmp_path / "3" / name).read_bytes() == (GOLDEN / name).read_bytes()


def test_join_gives_a_boundary_bus_one_number(tmp_path):
    west, east = EXAMPLES / "joined" / "west.raw", EXAMPLES / "joined" / "east.raw"
    result = vavuriv.convert([west, east], tmp_path / "out", join=True)
    by_original = {}
    for fragment, original, new in result.table:
        by_original.setdefault(original, set()).add((fragment, new))
    shared = {o: rows for o, rows in by_original.items() if {f for f, _ in rows} == {1, 2}}
    assert shared, "the joined examples share no bus"
    for rows in shared.values():
        assert len({new for _, new in rows}) == 1, rows


def test_anonymise_keeps_the_private_files_apart(tmp_path):
    private = tmp_path / "keep"
    vavuriv.convert(FRAGMENTS, tmp_path / "share", anonymise=True, private=private, name_map=private / "names.csv")
    shared = sorted(p.name for p in (tmp_path / "share").iterdir())
    assert shared == ["Out_combo.raw", "Out_fragment_1.raw", "Out_fragment_2.raw", "Out_fragment_3.raw"]
    assert {"Out_global_mapper.csv", "names.csv", "Out_order_seed.txt"} <= {p.name for p in private.iterdir()}
    combined = (tmp_path / "share" / "Out_combo.raw").read_text()
    for name in ("NORTH PWR CO", "NTH VSC 1", "'NORTH"):  # an owner, a VSC line, an area
        assert name not in combined, name


def test_a_new_edition_and_a_seed_give_the_same_numbers_again(tmp_path):
    seed = tmp_path / "seed.txt"
    seed.write_text("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff\n")
    first = vavuriv.convert(FRAGMENTS, tmp_path / "share1", anonymise=True, seed_file=seed, private=tmp_path / "keep1",
                            name_map="names.csv")
    again = vavuriv.convert(FRAGMENTS, tmp_path / "share2", anonymise=True, seed_file=seed,
                            numbers_from=tmp_path / "keep1", private=tmp_path / "keep2", name_map="names.csv")
    assert again.table == first.table
    assert again.summary["edition"]["kept"] == len(first.table)
    with pytest.raises(vavuriv.VavurivError, match="seed file"):
        vavuriv.convert(FRAGMENTS, tmp_path / "share3", seed_file=seed)


def test_restore_gives_a_fragment_its_original_numbers(tmp_path):
    vavuriv.convert(FRAGMENTS, tmp_path / "out")
    result = vavuriv.restore(tmp_path / "out" / "Out_fragment_2_south.raw", tmp_path / "back.raw",
                             table=tmp_path / "out" / "Out_global_mapper.csv", fragment=2)
    assert bus_numbers(tmp_path / "back.raw") == bus_numbers(EXAMPLES / "south.raw")
    assert result.numbers == len(bus_numbers(EXAMPLES / "south.raw"))


def test_opf_keeps_the_case_numbers_unless_first_bus_is_given(tmp_path):
    costs = EXAMPLES / "cost_curves.csv"
    own = vavuriv.opf(EXAMPLES / "north.raw", costs=costs, seed=1, output=tmp_path / "own.opf")
    assert not own.renumbered and own.generators == own.from_templates + own.equivalent > 0
    assert "\n101\t" in (tmp_path / "own.opf").read_text()
    new = vavuriv.opf(EXAMPLES / "north.raw", costs=costs, seed=1, first_bus=700, output=tmp_path / "new.opf")
    assert new.renumbered and "\n700\t" in (tmp_path / "new.opf").read_text()


@pytest.mark.parametrize("costs, says", [
    ("label,capacity\n1,50\n", "not the header of a cost-curve template file"),
    (TEMPLATE_HEADER, "holds no cost-curve template"),
    (TEMPLATE_HEADER + "11,0,0,1,1,0,1.0,0,100,10,11,10,11,10,11,10,11,10,11\n", "rows is refused"),
])
def test_opf_refuses_a_template_file_without_templates_before_writing(tmp_path, costs, says):
    (tmp_path / "costs.csv").write_text(costs)
    with pytest.raises(vavuriv.VavurivError, match=says) as raised:
        vavuriv.opf(EXAMPLES / "north.raw", costs=tmp_path / "costs.csv", output=tmp_path / "north.opf")
    assert "costs.csv" in str(raised.value) and raised.value.exit_status == 1
    assert not (tmp_path / "north.opf").exists()


def test_a_missing_fragment_raises_naming_it_after_converting_the_others(tmp_path):
    with pytest.raises(vavuriv.VavurivError, match="could not read .*missing.raw: No such file or directory") as raised:
        vavuriv.convert([EXAMPLES / "north.raw", tmp_path / "missing.raw"], tmp_path / "out")
    assert raised.value.exit_status == 1
    assert raised.value.result.table[0] == (1, 101, 10000)
    assert (tmp_path / "out" / "Out_fragment_1_north.raw").exists()


def test_what_a_callback_raises_stops_the_run_and_is_raised(tmp_path):
    def progress(done, total, fragment):
        raise ValueError(f"stop at {done}")

    with pytest.raises(ValueError, match="stop at 1"):
        vavuriv.convert(FRAGMENTS, tmp_path / "out", progress=progress)


def test_cancel_from_another_thread_stops_between_fragments(tmp_path):
    fragments = FRAGMENTS + [EXAMPLES / "joined" / "west.raw", EXAMPLES / "joined" / "east.raw"]
    cancel, first_done, cancel_set = threading.Event(), threading.Event(), threading.Event()

    def progress(done, total, fragment):
        if done == 1:
            first_done.set()
            cancel_set.wait()

    def canceller():
        first_done.wait()
        cancel.set()
        cancel_set.set()

    thread = threading.Thread(target=canceller)
    thread.start()
    result = vavuriv.convert(fragments, tmp_path / "out", progress=progress, cancel=cancel)
    thread.join()
    assert result.cancelled and result.exit_status == 130
    converted = {fragment for fragment, _, _ in result.table}
    assert 1 in converted and len(converted) < len(fragments)


def test_a_second_conversion_while_one_runs_raises(tmp_path):
    inside, release = threading.Event(), threading.Event()
    outcome = {}

    def progress(done, total, fragment):
        inside.set()
        release.wait()

    def first():
        outcome["first"] = vavuriv.convert(FRAGMENTS, tmp_path / "a", progress=progress)

    thread = threading.Thread(target=first)
    thread.start()
    inside.wait()
    try:
        with pytest.raises(vavuriv.VavurivError, match="another conversion is running"):
            vavuriv.convert(FRAGMENTS, tmp_path / "b")
    finally:
        release.set()
        thread.join()
    assert outcome["first"].exit_status == 0
    assert not (tmp_path / "b" / "Out_combo.raw").exists()


def test_table_frame(tmp_path):
    pandas = pytest.importorskip("pandas")
    result = vavuriv.convert(FRAGMENTS, tmp_path / "out")
    frame = result.table_frame()
    assert isinstance(frame, pandas.DataFrame)
    assert list(frame.columns) == ["fragment", "original", "new"]
    assert list(frame.itertuples(index=False, name=None)) == result.table


def test_table_frame_without_pandas_says_what_it_needs(tmp_path, monkeypatch):
    result = vavuriv.convert([EXAMPLES / "north.raw"], tmp_path / "out")
    monkeypatch.setitem(sys.modules, "pandas", None)  # import pandas then raises ImportError
    with pytest.raises(ImportError, match="needs pandas"):
        result.table_frame()


@pytest.mark.skipif(os.name == "nt", reason="POSIX file names are bytes")
def test_a_file_name_that_is_not_utf8_is_passed_as_its_bytes(tmp_path):
    name = os.fsdecode(b"s\xfcd.raw")  # Latin-1, as an older system names it
    (tmp_path / name).write_bytes((EXAMPLES / "south.raw").read_bytes())
    result = vavuriv.convert([tmp_path / name], tmp_path / "out")
    assert result.table[0] == (1, bus_numbers(EXAMPLES / "south.raw")[0], 10000)
