-- The migration database our Luminar writer leaves beside a catalog ("migration_db.db"): what a
-- conversion recorded about each Luminar image it wrote.
CREATE TABLE migrated_images (_id_int_64 INTEGER PRIMARY KEY, marked_to_delete_bool INTEGER NOT NULL DEFAULT 0, guid_wide_ch TEXT NOT NULL, id_image_wide_ch TEXT NOT NULL, src_filename_wide_ch TEXT NOT NULL, src_version_name_wide_ch TEXT, iptc_wide_ch TEXT);
CREATE INDEX migrated_images_image ON migrated_images (id_image_wide_ch);
