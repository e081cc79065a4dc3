"""Reads a DXF file with ezdxf and prints what the export tests compare:
the audit's error count, the layers, and one line per entity."""
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
print("errors", len(auditor.errors))
for error in auditor.errors:
    print("error", error.code, error.message)
print("layers", " ".join(sorted(layer.dxf.name for layer in doc.layers)))
for e in doc.modelspace():
    kind = e.dxftype()
    if kind == "POINT":
        where = [e.dxf.location]
    elif kind == "TEXT":
        where = [e.dxf.insert]
    elif kind == "LINE":
        where = [e.dxf.start, e.dxf.end]
    elif kind == "3DFACE":
        where = [e.dxf.vtx0, e.dxf.vtx1, e.dxf.vtx2, e.dxf.vtx3]
    elif kind == "POLYLINE":
        faces = list(e.faces()) if e.is_poly_face_mesh else []
        print(kind, e.dxf.layer, "mesh" if e.is_poly_face_mesh else "line",
              e.dxf.m_count, len(faces))
        continue
    else:
        where = []
    text = " ".join("(%g %g %g)" % (p.x, p.y, p.z) for p in where)
    extra = " " + e.dxf.text if kind == "TEXT" else ""
    print(kind, e.dxf.layer, e.dxf.color, text + extra)
