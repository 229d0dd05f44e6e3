-- The fixed rows of an empty catalog of this generation, over ../schema.sql.
INSERT INTO settings (main_app_version, db_version) VALUES (5, 124);
-- The ancestors every written album and reference folder hangs below; an order of 0 keeps the
-- root filter out of the album list.
INSERT INTO filters (_id_int_64, marked_to_delete_bool, name_wide_ch, library_order) VALUES (1, 0, NULL, 0);
INSERT INTO reffolders (_id_int_64, marked_to_delete_bool, id_path_int_64, guid_wide_ch) VALUES (1, 0, 0, '00000000-0000-0000-0000-000000000001');
-- Luminar is told of every new album member; outside Luminar the writer registers the function.
CREATE TRIGGER IF NOT EXISTS filter_image_insert_trigger AFTER INSERT ON filters_images                            BEGIN                            SELECT NotifyFilterRefUpdate('filters_images', 'INSERT', NEW._key_id_int_64, NEW._val_id_int_64);                            END;
