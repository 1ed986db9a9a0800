"""The example component from Python: its factory, its object's parameters
(enumerated, read, set, committed, reset), the object as a value source and
in documents."""

import os
import uuid

import pytest

import zucommon
from zucommon import DataType

FILTER_CLASS = "example::ExposureFilter"
FILTER_ID = uuid.UUID("1f2005ac-c2af-66fd-9542-c903d397470b")


def load_named(variable, what):
    """The factory of the component that the environment variable names."""
    path = os.environ.get(variable)
    if not path or not os.path.exists(path):
        pytest.fail("set %s to %s" % (variable, what))
    return zucommon.load_component(path)


@pytest.fixture(scope="module")
def factory():
    return load_named("ZUCOMMON_COMPONENT", "the example component (libexposure_filter.so)")


@pytest.fixture
def exposure(factory):
    return factory.create(FILTER_CLASS, FILTER_ID)


def test_the_component_makes_its_object(exposure):
    assert exposure.class_name == FILTER_CLASS and exposure.class_uuid == FILTER_ID
    assert exposure.supports(zucommon.INTERFACE_IDS["IValueSource"])


def test_parameters_are_enumerated_and_read(exposure):
    parameters = exposure.parameters
    assert len(parameters) == 4 and parameters.names() == ["Gain", "Passes", "Label", "Opacity"]
    assert [p.type for p in parameters] == [DataType.FLOAT, DataType.INT32, DataType.STRING, DataType.FLOAT]
    gain = parameters["Gain"]
    assert gain.value == gain.committed_value == gain.default_value == 1.0
    assert parameters[-1].name == "Opacity" and parameters["Opacity"].source_type == DataType.INTERFACE
    assert "Label" in parameters and "label" not in parameters
    with pytest.raises(IndexError):
        parameters[4]
    with pytest.raises(KeyError):
        parameters["Missing"]


def test_set_commit_and_reset(exposure):
    parameters = exposure.parameters
    gain = parameters["Gain"]
    gain.set(2.5)  # the filter holds every change until it is committed
    assert gain.value == 2.5 and gain.committed_value == 1.0 and gain.is_modified
    assert parameters.modified
    gain.commit()
    assert gain.committed_value == 2.5 and not parameters.modified
    gain.reset()
    assert gain.value == 1.0 and gain.committed_value == 2.5
    with pytest.raises(TypeError):
        parameters["Passes"].set(1.5)
    with pytest.raises(OverflowError):
        parameters["Passes"].set(2**31)
    assert parameters["Passes"].value == 1


def test_an_image_stands_in_for_a_value(exposure):
    opacity = exposure.parameters["Opacity"]
    image = zucommon.ImageBuffer(2, 2, 1, DataType.FLOAT)
    opacity.set(image)
    assert opacity.value == image
    with pytest.raises(zucommon.Error):
        opacity.set(zucommon.Variant(1))


def test_the_object_as_a_value_source_of_a_python_parameter(exposure):
    changes = []
    holder = zucommon.Parameter("Filter", DataType.INTERFACE, exposure, accepts=FILTER_ID,
                                handler=lambda parameter: changes.append(parameter.name))
    assert holder.value == exposure
    label = exposure.parameters["Label"]
    label.set("night")
    assert holder.is_modified_deep and not holder.is_modified
    holder.commit()  # commits the parameters inside its value first
    assert label.committed_value == "night" and not holder.is_modified_deep
    other = zucommon.Parameter("Other", DataType.INTERFACE, None, accepts=FILTER_ID)
    with pytest.raises(zucommon.Error) as refused:
        other.set(exposure)  # a value source feeds one parameter at a time
    assert refused.value.status == zucommon.Status.INVALID_OPERATION
    holder.release()
    other.set(exposure)
    assert other.value == exposure


def test_documents_hold_the_object_and_read_it_back_through_its_factory(factory, exposure):
    exposure.parameters["Label"].set("stored")
    exposure.parameters["Label"].commit()
    text = zucommon.dumps({"Filter": exposure})
    with pytest.raises(zucommon.Error):
        zucommon.loads(text)  # the library alone cannot make the class
    restored = zucommon.loads(text, factories=[factory])["Filter"]
    assert restored.class_name == FILTER_CLASS and restored != exposure
    assert restored.parameters["Label"].value == "stored"


def test_a_factory_lists_the_classes_it_makes(factory, probe_factory):
    assert factory.classes == [(FILTER_CLASS, FILTER_ID)]
    classes = probe_factory.classes
    assert [name for name, _ in classes] == [PROBE_CLASS, "zu::common::test::Settings",
                                             "zu::common::test::Refused", "zu::common::test::Gauge",
                                             "zu::common::test::Plain"]
    # Each as create takes it; the class that refuses construction raises.
    for name, class_uuid in classes:
        if name.endswith("Refused"):
            with pytest.raises(zucommon.Error):
                probe_factory.create(name, class_uuid)
            continue
        made = probe_factory.create(name, class_uuid)
        assert (made.class_name, made.class_uuid) == (name, class_uuid)


def test_loading_what_is_not_a_component():
    with pytest.raises(OSError):
        zucommon.load_component("/nonexistent/component.so")
    with pytest.raises(OSError, match="entry point"):
        zucommon.load_component(zucommon._zucommon.__file__)


PROBE_CLASS = "zu::common::test::Probe"
PROBE_ID = uuid.UUID("1f2005b3-7e4f-6a54-a51c-c9042e8d3f61")


@pytest.fixture(scope="module")
def probe_factory():
    return load_named("ZUCOMMON_TEST_COMPONENT", "the test component (libzucommon_test_component.so)")


def test_changes_inside_a_value_source_reach_the_python_handler(probe_factory):
    probe = probe_factory.create(PROBE_CLASS, PROBE_ID)
    seen = []

    def defer(parameter):
        seen.append((parameter.name, parameter.value))
        return False

    holder = zucommon.Parameter("Probe", DataType.INTERFACE, probe, accepts=PROBE_ID, handler=defer)
    level = probe.parameters["Level"]
    level.set(0.75)  # the probe asks its holder's handler, which defers
    assert seen == [("Level", 0.75)]
    assert level.committed_value == 0.5 and holder.is_modified_deep and not holder.is_modified
    holder.commit()
    assert level.committed_value == 0.75 and not holder.is_modified_deep
    holder.release()
    probe.parameters["Name"].set("free")  # no holder now: committed at once
    assert probe.parameters["Name"].committed_value == "free" and len(seen) == 1


def test_a_class_that_refuses_construction_raises(probe_factory):
    with pytest.raises(zucommon.Error) as refused:
        probe_factory.create("zu::common::test::Refused", uuid.UUID("1f2005b3-7e4f-6c10-a51c-c9042e8d3f61"))
    # The constructor's own message reaches Python.
    assert str(refused.value).endswith(": no device to measure with"), str(refused.value)


@pytest.mark.parametrize("let_go", ["release", "drop"])
def test_a_holder_let_go_of_by_its_handler_during_a_change_inside_its_value(probe_factory, let_go):
    """The probe's parameter asks the holder's handler, which releases the
    holder (or drops the last reference to it) while the holder forwards."""
    probe = probe_factory.create(PROBE_CLASS, PROBE_ID)
    kept = {}

    def handler(parameter):
        if let_go == "release":
            kept["holder"].release()
        else:
            del kept["holder"]
        return False

    kept["holder"] = zucommon.Parameter("Probe", DataType.INTERFACE, probe, accepts=PROBE_ID,
                                        handler=handler)
    level = probe.parameters["Level"]
    level.set(0.75)
    level.set(0.25)  # the holder let go: its handler is not asked again
    assert level.committed_value == 0.25
    assert "holder" not in kept or kept["holder"].released
    zucommon.Parameter("Next", DataType.INT32, 1).set(2)
    other = zucommon.Parameter("Other", DataType.INTERFACE, None, accepts=PROBE_ID)
    other.set(probe)  # the probe feeds no other parameter now
    assert other.value == probe


GAUGE_CLASS = "zu::common::test::Gauge"
GAUGE_ID = uuid.UUID("1f2005b3-7e4f-6e32-a51c-c9042e8d3f61")
IMAGE_BUFFER_ID = zucommon.INTERFACE_IDS["IImageBuffer"]


def declared(parameter):
    """Everything a parameter tells hosts of what its maker declared."""
    return {name: getattr(parameter, name) for name in (
        "description", "unit", "minimum", "maximum", "step", "allowed_values", "has_value_check",
        "added_in_version", "former_names", "accepts")}


NOTHING_DECLARED = {
    "description": "", "unit": "", "minimum": None, "maximum": None, "step": None,
    "allowed_values": (), "has_value_check": False, "added_in_version": None, "former_names": (),
    "accepts": None}


def test_parameters_tell_what_their_maker_declared(exposure, probe_factory):
    gauge = probe_factory.create(GAUGE_CLASS, GAUGE_ID)
    cases = [
        (exposure.parameters["Gain"], {"description": "Exposure gain applied to every pixel",
                                       "unit": "x", "minimum": 0.0, "maximum": 8.0, "step": 0.25}),
        (exposure.parameters["Label"], {"description": "A name for users", "has_value_check": True}),
        (exposure.parameters["Opacity"], {"description": "Opacity of the result, or an image of opacities",
                                          "minimum": 0.0, "maximum": 1.0, "accepts": IMAGE_BUFFER_ID}),
        (gauge.parameters["Width"], {"description": "Width of the gauge", "unit": "px", "minimum": 1,
                                     "maximum": 100, "step": 1, "former_names": ("Size",)}),
        (gauge.parameters["Mode"], {"description": "How the gauge measures",
                                    "allowed_values": ("fast", "fine"), "added_in_version": 2}),
        # A parameter of the test component that declares nothing.
        (probe_factory.create(PROBE_CLASS, PROBE_ID).parameters["Level"], {}),
        # Made from Python: only what the constructor says.
        (zucommon.Parameter("Plain", DataType.INT32, 1), {}),
        (zucommon.Parameter("Source", DataType.FLOAT, 0.0, accepts=IMAGE_BUFFER_ID),
         {"accepts": IMAGE_BUFFER_ID}),
    ]
    for parameter, expected in cases:
        assert declared(parameter) == {**NOTHING_DECLARED, **expected}, parameter.name
    # Bounds and steps keep the parameter's type.
    width = gauge.parameters["Width"]
    assert all(type(v) is int for v in (width.minimum, width.maximum, width.step))
    released = zucommon.Parameter("Gone", DataType.INT32, 1)
    released.release()
    with pytest.raises(ValueError):
        released.description


def test_allows_says_what_set_would_take(exposure, probe_factory):
    gauge = probe_factory.create(GAUGE_CLASS, GAUGE_ID)
    cases = [  # parameter, value, taken, what set raises when not taken
        (exposure.parameters["Gain"], 8.0, True, None),
        (exposure.parameters["Gain"], 8.25, False, zucommon.Error),
        (exposure.parameters["Gain"], -0.5, False, zucommon.Error),
        (exposure.parameters["Label"], "night", True, None),
        (exposure.parameters["Label"], "two\nlines", False, zucommon.Error),  # the hook refuses
        (exposure.parameters["Passes"], 16, True, None),
        (exposure.parameters["Passes"], 17, False, zucommon.Error),
        (exposure.parameters["Passes"], 1.5, False, TypeError),
        (exposure.parameters["Passes"], 2**31, False, OverflowError),
        (exposure.parameters["Opacity"], zucommon.ImageBuffer(2, 2, 1, DataType.FLOAT), True, None),
        (gauge.parameters["Mode"], "fine", True, None),
        (gauge.parameters["Mode"], "slow", False, zucommon.Error),
        (gauge.parameters["Width"], 0, False, zucommon.Error),
    ]
    for parameter, value, taken, raised in cases:
        before = parameter.value
        assert parameter.allows(value) is taken, (parameter.name, value)
        assert parameter.value == before, "allows changes nothing"
        if taken:
            parameter.set(value)
            assert parameter.value == value
            continue
        with pytest.raises(raised) as refused:
            parameter.set(value)
        if raised is zucommon.Error:
            assert refused.value.status == zucommon.Status.INVALID_ARGUMENT
        assert parameter.value == before, (parameter.name, value)


def gauge_document(data):
    return ('{"Version": 1, "Gauge": {"Type": "INTERFACE", "Data": {"$Class": "%s", '
            '"$UUID": "%s", %s}}}' % (GAUGE_CLASS, GAUGE_ID, data))


GAUGE_VERSION_1 = gauge_document(  # "Width" was "Size"; "Mode" came in version 2
    '"Parameters": {"Level": {"Type": "FLOAT", "Data": 0.5}, "Size": {"Type": "INT32", "Data": 4}}')


def gauge_version_2(width=10, version=2):
    return gauge_document(
        '"$Version": %d, "Parameters": {"Level": {"Type": "FLOAT", "Data": 0.5}, '
        '"Mode": {"Type": "STRING", "Data": "fine"}, "Width": {"Type": "INT32", "Data": %d}}'
        % (version, width))


def test_a_document_tells_what_its_objects_noted_while_reading(probe_factory):
    older = zucommon.loads(GAUGE_VERSION_1, factories=[probe_factory])
    gauge = older["Gauge"]
    assert gauge.parameters["Width"].value == 4 and gauge.parameters["Mode"].value == "fast"
    assert [note.kind for note in older.notes] == [zucommon.NoteKind.RENAMED, zucommon.NoteKind.DEFAULTED]
    renamed, defaulted = (note.text for note in older.notes)
    assert GAUGE_CLASS in renamed and '"Width"' in renamed and '"Size"' in renamed
    assert GAUGE_CLASS in defaulted and '"Mode"' in defaulted and "version 1" in defaulted
    assert isinstance(older.notes[0], zucommon.ReadingNote) and older.notes[0] == tuple(older.notes[0])
    # A document as the class writes it reads without notes; so does one without objects.
    assert zucommon.loads(gauge_version_2(), factories=[probe_factory]).notes == []
    assert zucommon.loads('{"Version": 1, "A": {"Type": "INT32", "Data": 1}}').notes == []

    archive = zucommon.InputArchive.from_text(GAUGE_VERSION_1)
    archive.add_object_factory(probe_factory)
    assert archive.notes == []
    assert archive.get_variant("Gauge").value.parameters["Width"].value == 4
    assert archive.notes == older.notes


def test_an_object_that_refuses_its_members_raises_document_error_naming_them(probe_factory, tmp_path):
    path = tmp_path / "wide.json"
    path.write_text(gauge_version_2(width=500))
    cases = [  # how it is read, what the message holds
        (lambda: zucommon.loads(gauge_version_2(width=500), factories=[probe_factory]),
         ["the value at Gauge", GAUGE_CLASS, '"Width"', "refused its member"]),
        (lambda: zucommon.load(path, factories=[probe_factory]),
         [str(path), "the value at Gauge", GAUGE_CLASS, '"Width"', "refused its member"]),
        (lambda: zucommon.loads(gauge_version_2(version=3), factories=[probe_factory]),
         ["the value at Gauge", GAUGE_CLASS, "written by version 3", "version 2 of the class"]),
        # Objects the archive could not make, or that cannot be read.
        (lambda: zucommon.loads('{"Version": 1, "R": {"Type": "INTERFACE", "Data": {'
                                '"$Class": "zu::common::test::Refused", '
                                '"$UUID": "1f2005b3-7e4f-6c10-a51c-c9042e8d3f61"}}}',
                                factories=[probe_factory]),
         ["the value at R", "zu::common::test::Refused", "no device to measure with"]),
        (lambda: zucommon.loads('{"Version": 1, "P": {"Type": "INTERFACE", "Data": {'
                                '"$Class": "zu::common::test::Plain", '
                                '"$UUID": "1f2005b3-7e4f-6f43-a51c-c9042e8d3f61"}}}',
                                factories=[probe_factory]),
         ["the value at P", "zu::common::test::Plain", "not serializable"]),
        # The message names the class whether or not the object took a note.
        (lambda: zucommon.loads(gauge_version_2()),  # no factory given
         ["the value at Gauge", GAUGE_CLASS, str(GAUGE_ID)]),
        (lambda: zucommon.loads(gauge_document('"Parameters": {}').replace(str(GAUGE_ID), "nope")),
         ["the value at Gauge", GAUGE_CLASS, '"nope"']),
        (lambda: zucommon.loads('{"Version": 1, "A": [{"Type": "INTERFACE", "Data": {'
                                '"$Class": "zu::common::ImageBuffer", '
                                '"$UUID": "040eb7c7-6b88-5256-b06c-f5ab3003bf8b", "Parameters": []}}]}'),
         ["the value at A[0]", "zu::common::ImageBuffer"]),
    ]
    for read, told in cases:
        with pytest.raises(zucommon.DocumentError) as refused:
            read()
        for text in told:
            assert text in str(refused.value), (text, str(refused.value))

    archive = zucommon.InputArchive.from_text(gauge_version_2(width=500))
    archive.add_object_factory(probe_factory)
    with pytest.raises(zucommon.DocumentError) as refused:
        archive.get_variant("Gauge")
    assert GAUGE_CLASS in str(refused.value) and '"Width"' in str(refused.value)
    assert [note.kind for note in archive.notes] == [zucommon.NoteKind.REFUSED]
