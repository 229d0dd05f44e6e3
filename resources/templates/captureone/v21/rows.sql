-- The fixed rows of an empty Capture One catalog of this generation, laid over schema.sql. Authored
-- from what the writer and reader rely on; no catalog made by the application was available, so
-- these rows are read by Tremoline alone.

-- The generation: the database version tells the reader how memberships and stacks are kept.
INSERT INTO ZVERSIONINFO (Z_ENT, Z_PK, ZAUTHOR, ZVERSION) VALUES (32, 1, '14.4.1.9', 1500);

-- The document itself; the writer gives every new catalog its own identifier.
INSERT INTO ZDOCUMENTCONTENT (Z_ENT, Z_PK, ZDOCUMENTUUID, ZDOCUMENTTYPE, ZSELECTEDCOLLECTION)
  VALUES (34, 1, '00000000-0000-4000-8000-000000000021', 1, 2);

-- The system collections: the root project, all images, the two session roots, the trash and the
-- internal images. Import sessions go behind "Recent Imports"; user collections behind the rest.
INSERT INTO ZCOLLECTION (Z_ENT, Z_PK, ZNAME, ZCOLLECTIONINDEX, ZSORTORDER, ZPARENT, ZPROJECT)
  VALUES (7, 1, 'root', 0, 'filename', NULL, NULL);
INSERT INTO ZCOLLECTION (Z_ENT, Z_PK, ZNAME, ZCOLLECTIONINDEX, ZSORTORDER, ZPARENT, ZPROJECT)
  VALUES (40, 2, 'All Images', 1, 'filename', 1, 1);
INSERT INTO ZCOLLECTION (Z_ENT, Z_PK, ZNAME, ZCOLLECTIONINDEX, ZSORTORDER, ZPARENT, ZPROJECT)
  VALUES (8, 3, 'Recent Imports', 2, 'filename', 1, 1);
INSERT INTO ZCOLLECTION (Z_ENT, Z_PK, ZNAME, ZCOLLECTIONINDEX, ZSORTORDER, ZPARENT, ZPROJECT)
  VALUES (8, 4, 'Recent Captures', 3, 'filename', 1, 1);
INSERT INTO ZCOLLECTION (Z_ENT, Z_PK, ZNAME, ZCOLLECTIONINDEX, ZSORTORDER, ZPARENT, ZPROJECT)
  VALUES (11, 5, 'Trash', 4, 'filename', 1, 1);
INSERT INTO ZCOLLECTION (Z_ENT, Z_PK, ZNAME, ZCOLLECTIONINDEX, ZSORTORDER, ZPARENT, ZPROJECT)
  VALUES (39, 6, 'Catalog Internal Images', 5, 'filename', 1, 1);
